/*
 * Runs the generation of a scene's class code and keeps the state one run needs. A run checks that
 * no other is active, resets the state, builds implementation and header through the current
 * back-end, adds the classes of drawable layers, then stores and colours the texts. Names are
 * handed out once per run and remembered, so the same object gets the same identifier wherever it
 * is written. Scope objects restore the run state and the language settings on each way out. The
 * run counters, the finished flag and the name tables are shared by these steps, which is why the
 * reset comes first.
 */
#include "codegen/ZVCodeGenerator.h"

#include "codegen/ZTCodeObjC.h"
#include "codegen/ZTCodeSwift.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "foundation/IdentifierSanitizer.h"
#include "foundation/StringHelpers.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UserDefaults.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QThread>

#include <cmath>
#include <new>
#include <limits>

using codegen::CodeText;

// Registers the options by name with getter and setter, so they can be reached and observed
// through their keys. propertyUpdated has a getter alone.
NS_DEFINE_CLASS(ZVCodeGenerator, PMCodeGenerator) {
    using G = ZVCodeGenerator;
    cls.abstract();
    cls.property("generatedClassName", &G::generatedClassName, &G::setGeneratedClassName);
    cls.property("globalAttributeOption", &G::globalAttributeOption, &G::setGlobalAttributeOption);
    cls.property("prefixVarnameType", &G::prefixVarnameType, &G::setPrefixVarnameType);
    cls.property("methodCreateList", &G::methodCreateList, &G::setMethodCreateList);
    cls.property("declareLayerWithAnimationsOnly", &G::declareLayerWithAnimationsOnly,
                 &G::setDeclareLayerWithAnimationsOnly);
    cls.property("usePathFromMethodIfSuitable", &G::usePathFromMethodIfSuitable, &G::setUsePathFromMethodIfSuitable);
    cls.property("updateLayerValueWhenAnimationCompleted", &G::updateLayerValueWhenAnimationCompleted,
                 &G::setUpdateLayerValueWhenAnimationCompleted);
    cls.property("alignCode", &G::alignCode, &G::setAlignCode);
    cls.property("useBracketForGroup", &G::useBracketForGroup, &G::setUseBracketForGroup);
    cls.property("exportImageResources", &G::exportImageResources, &G::setExportImageResources);
    cls.property("useReverseAnimationMethod", &G::useReverseAnimationMethod, &G::setUseReverseAnimationMethod);
    cls.property("useRelativeFrame", &G::useRelativeFrame, &G::setUseRelativeFrame);
    cls.property("ifUseRelativeFrameAllExceptRoot", &G::ifUseRelativeFrameAllExceptRoot,
                 &G::setIfUseRelativeFrameAllExceptRoot);
    cls.property("useProgressAnimationMethod", &G::useProgressAnimationMethod, &G::setUseProgressAnimationMethod);
    cls.property("roundGeneratedFrame", &G::roundGeneratedFrame, &G::setRoundGeneratedFrame);
    cls.property("useIBDesignable", &G::useIBDesignable, &G::setUseIBDesignable);
    cls.property("useResetLayerProperties", &G::useResetLayerProperties, &G::setUseResetLayerProperties);
    cls.property("useCompletionBlock", &G::useCompletionBlock, &G::setUseCompletionBlock);
    cls.property("selectedProgressAnimIdx", &G::selectedProgressAnimIdx, &G::setSelectedProgressAnimIdx);
    cls.property("alwaysUseBottomLeftCoordinate", &G::alwaysUseBottomLeftCoordinate,
                 &G::setAlwaysUseBottomLeftCoordinate);
    cls.property("perspectiveEnabled", &G::perspectiveEnabled, &G::setPerspectiveEnabled);
    cls.property("useClassForOtherMethods", &G::useClassForOtherMethods, &G::setUseClassForOtherMethods);
    cls.property("useShortRelativeFrame", &G::useShortRelativeFrame, &G::setUseShortRelativeFrame);
    cls.property("addMoreKeyframeIfNecessary", &G::addMoreKeyframeIfNecessary, &G::setAddMoreKeyframeIfNecessary);
    cls.property("useSafeTechnique", &G::useSafeTechnique, &G::setUseSafeTechnique);
    cls.property("commentLevel", &G::commentLevel, &G::setCommentLevel);
    cls.property("showDebugOptions", &G::showDebugOptions, &G::setShowDebugOptions);
    cls.property("isSelectionCopy", &G::isSelectionCopy, &G::setAsSelectionCopy);
    cls.property("hasAnyAnimation", &G::hasAnyAnimation, &G::setHasAnyAnimation);
    cls.property("needCategory", &G::needCategory, &G::setNeedCategory);
    cls.property("haveLayerUserCoreImageFilter", &G::haveLayerUserCoreImageFilter, &G::setHaveLayerUserCoreImageFilter);
    cls.readOnly("propertyUpdated", &G::propertyUpdated);
}

// Puts the run state back on every exit of a run, also when something throws part-way:
// a failed run must never leave the generator refusing every later one.
class ZVCodeGenerator::RunScope {
public:
    explicit RunScope(ZVCodeGenerator& g) : g_(g) {}
    ~RunScope() {
        // A run that threw never reached its own increment. With 5 runs begun and 4 ended, the
        // count is raised to 5; otherwise the entry check would refuse all later runs.
        if (g_.outCount_ < g_.inCount_)
            g_.outCount_ = g_.inCount_;
        g_.doneGeneratingText();
    }
    // A copy would end the run a second time, while the first scope is still active.
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    ZVCodeGenerator& g_;
};

namespace {

// Hands the document's bindings to the back-ends with names the class can declare.
class CodeBindContainer : public ZVCodeBindContainerInterface {
public:
    CodeBindContainer(std::shared_ptr<ZVCodeBindContainerInterface> source, ZVCodeGenerator& generator)
        : source_(std::move(source)), generator_(generator) {}

    // Two bindings of one name are one property: the first is written.
    void enumerateBindingsForType(std::int32_t type,
                                  const std::function<void(const ZVCodeBinding&, bool& stop)>& body) const override {
        std::set<QString> seen;
        source_->enumerateBindingsForType(type, [&](const ZVCodeBinding& b, bool& stop) {
            const ZVCodeBinding c = cleaned(b);
            // The cleaned name is compared, and a repeat is skipped without calling the body, so
            // only bindings really handed out can set stop.
            if (seen.insert(c.name).second)
                body(c, stop);
        });
    }
    std::optional<ZVCodeBinding> bindPropertyFromOwner(const ns::Object* owner, const QString& keypath) const override {
        std::optional<ZVCodeBinding> b = source_->bindPropertyFromOwner(owner, keypath);
        if (b)
            b = cleaned(*b);
        return b;
    }

private:
    ZVCodeBinding cleaned(const ZVCodeBinding& b) const {
        ZVCodeBinding out = b;
        // The key is the binding's name with a null object, so equal names share one identifier
        // whatever their owners are. The "binding/" prefix keeps these roles apart from others.
        // Type 3 gets "gradient" as its fallback name, other types "color".
        out.name = generator_.identifierForObject(nullptr, QStringLiteral("binding/") + b.name, b.name,
                                                  b.bindType == 3 ? QStringLiteral("gradient") : QStringLiteral("color"));
        return out;
    }
    std::shared_ptr<ZVCodeBindContainerInterface> source_;
    ZVCodeGenerator& generator_;
};

} // namespace

ZVCodeGenerator::ZVCodeGenerator(std::shared_ptr<ns::UserDefaults> defaults, TemplateReader reader,
                                 ns::NotificationCenter* center)
    : PMCodeGenerator(defaults), defaults_(userDefaults()), templateReader_(std::move(reader)),
      center_(center ? center : &ns::NotificationCenter::defaultCenter()), objc_(std::make_unique<ZTCodeObjC>()),
      swift_(std::make_unique<ZTCodeSwift>()) {
    // Has to be true before the first run, because an unfinished text is read as a run in progress
    // and refused.
    textFinishedGenerated_ = true;
    useSwiftVersionAlternate_ = true;
    objc_->setUseSwiftVersionAlternate(true);
    swift_->setUseSwiftVersionAlternate(true);
    // A plain pointer into one of the two back-ends owned here; it must not be deleted through and
    // is never left to point elsewhere by DrawableClassRun, which puts it back.
    curLang_ = objc_.get();
    loadTemplates();
    updateLanguageClass();

    decimalObservation_ = defaults_->observe(kLayerCodeDecimalPointDefaultsKey, ns::ObservingOptionNew,
                                             [this](const QString& key, ns::Object*, const ns::Change& change) {
                                                 userDefaultDidChange(key, change.newValue);
                                             });
    // Writes an explicit false when the key reads false or is absent, and leaves a stored true
    // alone. It comes before the observation below, so this write does not reach the callback.
    if (!defaults_->boolForKey(kShowDebugOptionsDefaultsKey))
        defaults_->setBool(false, kShowDebugOptionsDefaultsKey);
    showDebugOptions_ = defaults_->boolForKey(kShowDebugOptionsDefaultsKey);
    debugOptionsObservation_ = defaults_->observe(kShowDebugOptionsDefaultsKey, ns::ObservingOptionNew,
                                                  [this](const QString& key, ns::Object*, const ns::Change& change) {
                                                      userDefaultDidChange(key, change.newValue);
                                                  });
    settingToken_ = center_->addObserver(kAnimationSettingValueChangedNotification, {},
                                         [this](const ns::Notification& n) { animationSettingPropertyChanged(n); });

    // Date and version are taken once here; resetVariables hands them to both back-ends at the
    // start of each run.
    todayDate_ = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    appVersion_ = QCoreApplication::applicationVersion();
    darkAppearance_ = codegen::systemPrefersDarkAppearance();
}

ZVCodeGenerator::~ZVCodeGenerator() = default;

std::optional<QString> ZVCodeGenerator::bundleTemplate(const QString& name) {
    const QString path = ns::Bundle::mainBundle().pathForResource(name, QStringLiteral("txt"), QStringLiteral("CodeTemplates"));
    // No path and an unreadable file both give nullopt, which a caller can tell from a template
    // that exists but is empty.
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

std::optional<QString> ZVCodeGenerator::readTemplate(const QString& name) const {
    // A reader given to the constructor replaces the bundle completely: when it finds nothing, the
    // bundle is not tried.
    return templateReader_ ? templateReader_(name) : bundleTemplate(name);
}

std::optional<QString> ZVCodeGenerator::methodStringWithFilename(const QString& name) const { return readTemplate(name); }

// ---- Run control ----

void ZVCodeGenerator::resetVariables() {
    // Generation runs on the main thread only: the reset needs no lock beyond that.
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!lastGenerateDate_)
        lastGenerateDate_ = ns::Date::now().secondsSinceReferenceDate;
    // Assigned directly, not through setHasAnyAnimation, so starting a run sends no change signal.
    hasAnyAnimation_ = false;
    setBracketCount(0);
    // From here until doneGeneratingText a nested run is refused.
    textFinishedGenerated_ = false;
    needCategory_ = false;
    needLayerClassPointers_.clear();
    generatedText().clear();
    neededFunctionTemplateNames_.clear();
    selfHelperTemplateNames_.clear();
    usedFrameworks_.clear();
    bezierPathsEnclosedMethodStrings_.clear();
    bezierPathsEnclosedMethodSet_.clear();
    pathMethodRequests_.clear();
    // Only the current back-end gets the device type; the Swift one reads it when it adjusts the
    // coder initializer.
    curLang_->setDeviceType(codeType());
    hasEmitterLayer_ = false;
    hasReplicatorLayer_ = false;
    // These forms are fixed for every run whatever the options hold (without a signal: the
    // canvas must not regenerate because a run started).
    usePathFromMethodIfSuitable_ = true;
    declareLayerWithAnimationsOnly_ = false;
    useBracketForGroup_ = true;
    useReverseAnimationMethod_ = false;
    prefixVarnameType_ = 2;
    pathNames_.clear();
    // Both back-ends are reset whatever the current language, since DrawableClassRun switches to
    // the Objective-C one even in the middle of a Swift run.
    for (ZTCodeGenerator* backEnd : {static_cast<ZTCodeGenerator*>(objc_.get()), static_cast<ZTCodeGenerator*>(swift_.get())}) {
        backEnd->resetData();
        backEnd->setTodayDate(codegen::commentText(todayDate_));
        backEnd->setAppVersion(codegen::commentText(appVersion_));
    }

    // The tables are keyed by object address. Kept beyond the run, an entry could be found by a
    // new object that happens to reuse an old address, and it would also keep a name from before a
    // rename.
    identifiers_.clear();
    animationIdentifiers_.clear();
    runAnimations_.clear();
    takenAnimationKeys_.clear();
    takenIdentifiers_.clear();
    // Reserved names and the class's own name are entered before the first identifier is asked
    // for, so a layer called "frame" cannot take that name.
    for (const QString& n : reservedClassNames())
        takenIdentifiers_.insert(n);
    takenIdentifiers_.insert(generatedClassName());
    // Dropped so that the next request looks up the source container again and cleans its names
    // against the new tables.
    runBindContainer_.reset();

    // Comes after the clearing above, because it fills runAnimations_ for this run.
    setupAnimationSettings();
}

void ZVCodeGenerator::doneGeneratingText() {
    textFinishedGenerated_ = true;
    // The attribute mask and the prefix type hold for one run; the next one sets the prefix type
    // to 2 again in resetVariables.
    globalAttributeOption_ = 0;
    prefixVarnameType_ = 0;
}

std::vector<std::shared_ptr<ZVCodeAnimationInterface>> ZVCodeGenerator::currentAnimations() const {
    if (const auto controller = animationController())
        return controller->animations();
    return {};
}

std::shared_ptr<ZVAnimationCodeSetting> ZVCodeGenerator::codeSettingForAnimation(ZVCodeAnimationInterface& animation) const {
    auto setting = std::dynamic_pointer_cast<ZVAnimationCodeSetting>(animation.externalObject());
    // An external object of another type fails the cast as well, and is then replaced by a new
    // setting.
    if (!setting) {
        setting = std::make_shared<ZVAnimationCodeSetting>();
        animation.setExternalObject(setting);
    }
    return setting;
}

void ZVCodeGenerator::setupAnimationSettings() {
    const auto controller = animationController();
    if (!controller)
        return;
    // The run keeps the animations it was given: its names are keyed by their identity.
    runAnimations_ = controller->animations();
    for (const auto& animation : runAnimations_) {
        if (!animation)
            continue;
        const auto setting = codeSettingForAnimation(*animation);
        // Without completion blocks endTime is greyed out, and a greyed option reads as off while
        // the user's choice stays stored.
        setting->setCannotSelect(!useCompletionBlock_, QStringLiteral("endTime"));
        // The durations of this canvas's own animation list: the process-wide list belongs to
        // whichever document is main, which need not be this one.
        double total = controller->totalDurationFromAnimationIncludingGroupAnimation(*animation);
        // A total of exactly 10000 stands for an animation that never ends. As infinity it makes
        // the setting's guarded options read as off; 9999 stays an ordinary duration.
        if (total == 10000.0)
            total = std::numeric_limits<double>::infinity();
        setting->setTempAnimationDuration(total);
    }
}

void ZVCodeGenerator::saveGlobalOptionsStateThenAddOption(std::uint32_t add, std::uint32_t remove) {
    // There is one slot for the saved mask, so a second call before it is put back overwrites the
    // first saved value.
    tempAttrOptions_ = globalAttributeOption_;
    globalAttributeOption_ |= add;
    // Removal comes last and wins for a bit in both masks: from 1, adding 6 and removing 2 gives
    // 7, then 5.
    if (remove != 0)
        globalAttributeOption_ &= ~remove;
}

void ZVCodeGenerator::setHasAnyAnimation(bool v) {
    // The template is requested only when setProperty reports a change, and then only for a change
    // to true.
    if (!setProperty(hasAnyAnimation_, v, QStringLiteral("hasAnyAnimation")))
        return;
    if (v && updateLayerValueWhenAnimationCompleted_)
        addToFunctionsTemplateNamed(QStringLiteral("ZVCodeSetLayerValue"));
}

// ---- Names ----

const QStringList& ZVCodeGenerator::reservedClassNames() {
    // Compared with exact case, so "layer" is reserved and "Layer" is not.
    static const QStringList names = {
        // The generated class's own members, parameters and locals.
        "layers", "completionBlocks", "updateLayerValueForCompletedAnimation", "animationAdded", "setupProperties",
        "setupLayers", "setupLayerFrames", "resetLayerPropertiesForLayerIdentifiers", "removeAllAnimations",
        "removeAnimationsForAnimationId", "updateLayerValuesForAnimationId", "animationDidStop", "reverseAnimation",
        "totalDuration", "endTime", "beginTime", "completionBlock", "finished", "identifier", "anim", "flag",
        "layerIds", "sender", "fillMode", "progress", "needEndAnim", "ZVMethod", "aDecoder", "coder",
        // Members of the view classes and NSObject that a property must not redeclare.
        "frame", "bounds", "center", "layer", "window", "superview", "subviews", "tag", "alpha", "hidden",
        "opaque", "transform", "backgroundColor", "contentMode", "tintColor", "description", "hash", "isEqual",
        "init", "dealloc", "copy", "class", "view", "draw", "drawRect", "display", "needsDisplay", "wantsLayer",
        "animations", "animation", "sublayers", "mask", "name", "delegate", "next", "superclass",
        // Runtime and framework names used as types in generated code.
        "CustomView", "UIView", "NSView", "CALayer", "NSObject", "UIColor", "NSColor", "UIBezierPath",
        "NSBezierPath", "CAAnimation", "NSString", "String", "NSArray", "NSDictionary", "CGFloat", "CGRect",
        "CGPoint", "CGSize", "M_PI",
    };
    return names;
}

QString ZVCodeGenerator::identifierForObject(const void* object, const QString& role, const QString& name,
                                             const QString& fallback) {
    // Object and role together form the key, so one object can have several identifiers, one for
    // each part it plays. The first request fixes the name: a later one with another name or
    // fallback still gets the first.
    auto key = std::make_pair(object, role);
    if (const auto it = identifiers_.find(key); it != identifiers_.end())
        return it->second;
    const QString base = sanitizedIdentifier(name, fallback);
    // Reserved names and names already given count as taken, and the result is entered at once, so
    // the next request cannot receive it.
    const QString id = uniqueIdentifier(base, [this](const QString& n) { return takenIdentifiers_.count(n) > 0; });
    takenIdentifiers_.insert(id);
    identifiers_.emplace(std::move(key), id);
    return id;
}

// Looks a name up without creating one; null means none was given in this run. The pointer refers
// to the table's own entry, so it must not be kept past resetVariables, which clears the table.
const QString* ZVCodeGenerator::knownIdentifierForObject(const void* object, const QString& role) const {
    const auto it = identifiers_.find(std::make_pair(object, role));
    return it == identifiers_.end() ? nullptr : &it->second;
}

QString ZVCodeGenerator::animationIdentifier(const ZVCodeAnimationInterface& animation) {
    if (const auto it = animationIdentifiers_.find(animation.identity()); it != animationIdentifiers_.end())
        return it->second;
    const QString base = sanitizedIdentifier(animation.title(), QStringLiteral("animation"));
    // Add methods capitalise the first letter: "fade" and "Fade" would both be addFadeAnimation.
    const QString id = uniqueIdentifier(
        base, [this](const QString& n) { return takenAnimationKeys_.count(capitalizedStringFirstWord(n)) > 0; });
    // Stored in capitalised form, as it is tested: after "fade" the key "Fade" is taken, so a
    // second animation titled "Fade" gets another name. Identifiers of other objects live in a
    // separate set and are not compared.
    takenAnimationKeys_.insert(capitalizedStringFirstWord(id));
    animationIdentifiers_[animation.identity()] = id;
    return id;
}

std::shared_ptr<ZVCodeBindContainerInterface> ZVCodeGenerator::codeBindContainer() {
    if (!runBindContainer_) {
        // A container set on the generator wins; otherwise the canvas's document's one.
        auto source = bindContainer();
        if (!source)
            if (const auto canvas = pathView())
                source = canvas->bindContainer();
        // Wrapped once per run and then reused. If no source is found nothing is remembered, and
        // the next call looks again.
        if (source)
            runBindContainer_ = std::make_shared<CodeBindContainer>(source, *this);
    }
    return runBindContainer_;
}

// ---- Main run ----

std::optional<QString> ZVCodeGenerator::generateAttributeTextFromPathContainers(const Roots& roots,
                                                                                std::int32_t fileType) {
    // Returns before anything is counted or reset, so the texts of the last run stay in place.
    if (roots.empty())
        return std::nullopt;
    methodCreateList_ = 1;
    // Presence is tested and not the value, because a stored 0 is a valid choice of no decimals;
    // only a missing key is set to 3.
    if (defaults_->objectForKey(kLayerCodeDecimalPointDefaultsKey).kind() == ns::ValueKind::Nil) {
        defaults_->setInteger(3, kLayerCodeDecimalPointDefaultsKey);
        setDecimalPlace(3);
    } else {
        setDecimalPlace(defaults_->integerForKey(kLayerCodeDecimalPointDefaultsKey));
    }
    // A run is building (a nested call from inside a run): refused. The canvas throttles
    // refreshes; nothing here refuses a run for coming soon after another. A layer's path
    // holds bezier elements only (its list admits nothing else), so there is no tree of the
    // older format to refuse here.
    if (!textFinishedGenerated_ || inCount_ > outCount_)
        return std::nullopt;

    ++inCount_;
    // Declared outside the try block, so it is still alive in the catch below and ends the run
    // after that has finished too.
    RunScope scope(*this);
    auto run = [&]() -> std::optional<QString> {
        // Must precede the generators, which fill the lists and name tables it clears.
        resetVariables();
        setAsSelectionCopy(false);

        const QString implementation = generateImplementationFileFromPathContainers2(roots);
        const QString header = generateHeaderFileFromPathContainers(roots);

        // The classes of the script-drawn layers the set-up met (a class met inside another's
        // set-up is written too).
        drawableMStrings_.clear();
        drawableHStrings_.clear();
        drawableClassNames_.clear();
        if (sceneWriter_)
            for (std::size_t i = 0; i < needLayerClassPointers_.size(); ++i) {
                // The list holds weak references, so a layer that has gone in the meantime is
                // passed over.
                const auto layer = needLayerClassPointers_[i].lock();
                if (!layer)
                    continue;
                const QString name = drawableClassNameForLayer(layer.get());
                // Classes are told apart by name: two layers sharing a class name produce one
                // class.
                if (drawableClassNames_.contains(name))
                    continue;
                const std::optional<QString> m = sceneWriter_->generateImplementationFileFromDrawableLayerPathGroup(layer.get());
                if (!m || m->isEmpty())
                    continue;
                drawableMStrings_.append(*m);
                // Recorded only once there is an implementation, so a layer that yields none does
                // not block a later one of the same name.
                drawableClassNames_.append(name);
                const QString h = sceneWriter_->generateHeaderFileFromDrawableLayerPathGroup(*layer);
                // Headers may be missing, so the two lists can differ in length and must not be
                // paired by index.
                if (!h.isEmpty())
                    drawableHStrings_.append(h);
            }
        // Stored only after the generating calls have returned, so an exception of another kind
        // from them leaves the previous texts in these members.
        implementationFileString_ = implementation;
        headerFileString_ = header;
        implementationAttributedText_ = codegen::CodeAttributedText(implementation);
        setupAttributedString(implementationAttributedText_);
        headerAttributedText_ = codegen::CodeAttributedText(header);
        setupAttributedString(headerAttributedText_);
        ++outCount_;

        // Both texts are built and stored in any case; fileType only picks the one returned.
        // Values other than 0 and 1 return nothing although the run succeeded.
        if (fileType == 0)
            return implementation;
        if (fileType == 1)
            return header;
        return std::nullopt;
    };
    try {
        return run();
    } catch (const std::bad_alloc&) {
        // A scene whose code takes more memory than there is: the run's partial texts are let
        // go and the code view says so; the editor goes on, and the next refresh tries again.
        static const QString notice = QStringLiteral("The code could not be generated: not enough memory.");
        try {
            // Frees the partial texts before new ones are assigned. It also marks the run as
            // unfinished again, which the scope above undoes on return.
            resetVariables();
            drawableMStrings_.clear();
            drawableHStrings_.clear();
            drawableClassNames_.clear();
            implementationFileString_ = notice;
            headerFileString_ = notice;
            implementationAttributedText_ = codegen::CodeAttributedText(notice);
            headerAttributedText_ = codegen::CodeAttributedText(notice);
        } catch (const std::bad_alloc&) {
        }
        if (fileType == 0 || fileType == 1)
            return notice;
        return std::nullopt;
    }
}

// ---- Colouring ----

const codegen::CodeColorPalette& ZVCodeGenerator::colorPalette() const {
    return darkAppearance_ ? codegen::CodeColorPalette::dark() : codegen::CodeColorPalette::light();
}

void ZVCodeGenerator::setupAttributedString(codegen::CodeAttributedText& text, std::int32_t language) const {
    // Texts beyond 10000 lines get no colours, base colour or font, which avoids searching them
    // with the colour rules.
    if (currentCodeLine_ > 10000)
        return;
    text.setRoleRuns(codegen::codeRoleRuns(text.string(), codegen::layerCodeColorRules(language, hasEmitterLayer_)),
                     colorPalette());
    // Text matched by no rule would otherwise keep its default colour on a dark background.
    if (darkAppearance_)
        text.setBaseColor(cg::Color::whiteColor());
    text.setFont(codegen::CodeAttributedText::kFontName, codegen::CodeAttributedText::kFontSize);
}

// ---- Value text ----

ZVCodeValueContext ZVCodeGenerator::valueContext(bool sceneLayer) const {
    ZVCodeValueContext c;
    c.codeType = codeType();
    // For a scene layer the generator's own language check decides, for other objects the language
    // type does. The Swift 3 flag below builds on this result and is false whenever it is.
    c.objectSwift = sceneLayer ? isSwiftLanguage() : languageType() == ZVCodeLanguageSwift;
    c.objectSwift3 = c.objectSwift && useSwiftVersionAlternate();
    c.generatorSwift3 = useSwift3();
    c.useHexForColorString = useHexForColorString();
    c.useSpriteKitOrigin = useSpriteKitOrigin();
    c.codeOrigin = codeOrigin();
    c.codeOriginHeight = codeOriginHeight();
    // Without a canvas the height keeps the default of the context.
    if (const auto canvas = pathView())
        c.canvasHeight = canvas->pathViewHeight();
    c.decimalPlace = int(decimalPlace());
    return c;
}

// Lets a drawable layer's class be written in the middle of another run. The current settings are
// copied in the initializer list, before the body overwrites them, so the outer run can go on
// unchanged afterwards. A setting newly changed here also has to be saved here and restored in the
// destructor.
ZVCodeGenerator::DrawableClassRun::DrawableClassRun(ZVCodeGenerator& g)
    : g_(g), language_(g), lang_(g.curLang_), mask_(g.globalAttributeOption_), prefix_(g.prefixVarnameType_),
      reset_(g.useResetLayerProperties_), relative_(g.useRelativeFrame_), layersInDictionary_(g.setLayersInDictionary_),
      pathMethods_(g.usePathFromMethodIfSuitable_), declareWithAnimations_(g.declareLayerWithAnimationsOnly_) {
    g.curLang_ = g.objc_.get();
    // Replaces the mask instead of adding to it, so options of the outer run do not leak into the
    // drawable class.
    g.globalAttributeOption_ = ZVCodeAttributeSetStatement | ZVCodeAttributeSkipDefaults;
    g.prefixVarnameType_ = 0;
    g.useResetLayerProperties_ = false;
    g.useRelativeFrame_ = false;
    g.setLayersInDictionary_ = false;
    g.usePathFromMethodIfSuitable_ = false;
    g.declareLayerWithAnimationsOnly_ = false;
}

// Restores by plain assignment, as the constructor changed things, so neither switch sends a
// change signal. The generator must outlive this object, which holds it by reference.
ZVCodeGenerator::DrawableClassRun::~DrawableClassRun() {
    g_.curLang_ = lang_;
    g_.globalAttributeOption_ = mask_;
    g_.prefixVarnameType_ = prefix_;
    g_.useResetLayerProperties_ = reset_;
    g_.useRelativeFrame_ = relative_;
    g_.setLayersInDictionary_ = layersInDictionary_;
    g_.usePathFromMethodIfSuitable_ = pathMethods_;
    g_.declareLayerWithAnimationsOnly_ = declareWithAnimations_;
}
