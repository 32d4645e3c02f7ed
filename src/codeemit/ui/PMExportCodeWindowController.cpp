/*
 * Assembles the header and implementation of an Objective-C view class as text, previews them and
 * writes them to a folder. A rebuild loads both templates, fills in class name, date and platform,
 * and then inserts the generator's code after or before fixed pieces of text. Changing a generator
 * setting rebuilds everything, a new class name is replaced in the existing text, and the drawing
 * animation is added on top of a fresh rebuild. The two texts are the shared state behind preview
 * and export, and a flag keeps control updates made by the code from being taken for user input.
 */
#include "codeemit/ui/PMExportCodeWindowController.h"

#include "codeemit/ui/PMCodeHiglightingStorage.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/IdentifierSanitizer.h"
#include "platform/ui/FilePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Also the name the templates are expected to carry: a rebuild takes it as the name to be
// replaced.
const QString kDefaultClassTitle = QStringLiteral("CustomView");
// Matched character for character, line feed included; an implementation template without exactly
// this text receives no methods.
const QString kInitEndAnchor = QStringLiteral("return self;\n}");
const QString kSetupPathsMethod = QStringLiteral("setupPaths");
const QString kSetupShapeLayerMethod = QStringLiteral("setupShapeLayer");
const QString kAnimateDrawingPathMethod = QStringLiteral("animateDrawingPath");

QTabBar* segmentedControl(QWidget* parent, const QStringList& labels) {
    auto* bar = new QTabBar(parent);
    bar->setDrawBase(false);
    bar->setExpanding(false);
    for (const QString& label : labels)
        bar->addTab(label);
    return bar;
}

} // namespace

PMExportCodeWindowController::PMExportCodeWindowController(QWidget* parent, TemplateReader reader)
    : QWidget(parent, Qt::Window), templateReader_(std::move(reader)), classTitle_(kDefaultClassTitle),
      previousClassTitle_(kDefaultClassTitle), textStorage_(new PMCodeHiglightingStorage(this)),
      classTitleTextField_(new QLineEdit(kDefaultClassTitle, this)),
      codeTypeSegment_(segmentedControl(this, {tr("iOS"), tr("macOS")})),
      drawingTypeSegment_(segmentedControl(this, {tr("drawRect"), tr("Shape Layers")})),
      propertyDeclarePopup_(new QComboBox(this)),
      sourceFileSegment_(segmentedControl(this, {tr("Header"), tr("Implementation")})),
      animateCheckBox_(new QCheckBox(tr("Animate path drawing"), this)),
      exportButton_(new QPushButton(tr("Export…"), this)), previewTextView_(new QPlainTextEdit(this)),
      statusLabel_(new QLabel(this)) {
    setWindowTitle(tr("Export Code"));
    // The item's index is handed to the generator as its declare type, so the order here must
    // follow those values.
    propertyDeclarePopup_->addItems({tr("Instance Variables"), tr("Class Extension Properties"), tr("Header Properties")});
    classTitleTextField_->setToolTip(tr("A letter, then letters, digits or underscores"));
    // The preview's text is coloured by its storage whatever it shows.
    previewTextView_->setDocument(textStorage_);
    previewTextView_->setReadOnly(true);
    previewTextView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    statusLabel_->setWordWrap(true);
    statusLabel_->setStyleSheet(QStringLiteral("color: #C41A15"));
    statusLabel_->hide();
    // Set before the signals are connected, so it starts no refresh.
    sourceFileSegment_->setCurrentIndex(1);

    auto* options = new QFormLayout;
    options->addRow(tr("Class name:"), classTitleTextField_);
    options->addRow(tr("Platform:"), codeTypeSegment_);
    options->addRow(tr("Drawing:"), drawingTypeSegment_);
    options->addRow(tr("Declare layers as:"), propertyDeclarePopup_);
    options->addRow(QString(), animateCheckBox_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sourceFileSegment_);
    bottom->addStretch(1);
    bottom->addWidget(exportButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(previewTextView_, 1);
    layout->addWidget(statusLabel_);
    layout->addLayout(bottom);
    resize(720, 640);

    connect(classTitleTextField_, &QLineEdit::editingFinished, this, &PMExportCodeWindowController::classTitleEdited);
    // Typing only colours the field; the name is applied once editing finishes. Text set by the
    // program does not raise this signal.
    connect(classTitleTextField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const bool valid = isValidIdentifier(text);
        classTitleTextField_->setStyleSheet(valid ? QString() : QStringLiteral("color: #C41A15"));
    });
    connect(codeTypeSegment_, &QTabBar::currentChanged, this, [this](int i) {
        if (!syncing_)
            codeTypeChanged(i);
    });
    connect(drawingTypeSegment_, &QTabBar::currentChanged, this, [this](int i) {
        if (!syncing_)
            codeDrawingTypeChanged(i);
    });
    connect(propertyDeclarePopup_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!syncing_)
            propertyDeclareChanged(i);
    });
    connect(sourceFileSegment_, &QTabBar::currentChanged, this, [this](int i) {
        if (!syncing_)
            sourceSegmentClicked(i);
    });
    connect(animateCheckBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (!syncing_)
            setShowAnimatePathDrawing(on);
    });
    connect(exportButton_, &QPushButton::clicked, this, &PMExportCodeWindowController::exportCode);
}

PMExportCodeWindowController::~PMExportCodeWindowController() = default;

// Starts a session on the given shapes. A null generator is accepted and leaves the preview with
// the filled-in templates alone.
void PMExportCodeWindowController::showWithCodeGenerator(const std::shared_ptr<PMCodeGenerator>& generator,
                                                         const PathGroups& shapes, const cg::Rect& frame) {
    show();
    raise();
    activateWindow();
    codeGenerator_ = generator;
    if (generator) {
        // The origin has to be in place before resetText, which asks the generator for its text.
        generator->setCodeOrigin(cg::Point{cg::rectGetMinX(frame), cg::rectGetMinY(frame)});
        generator->setCodeOriginHeight(frame.size.height);
    }
    sourcePathContainers_ = shapes;
    resetText();
}

// A reader given to the constructor takes the place of the bundled templates. A template that is
// not found becomes empty text, in which later insertions find no anchor and do nothing.
QString PMExportCodeWindowController::templateText(const QString& name) const {
    const std::optional<QString> text = templateReader_ ? templateReader_(name) : ZVCodeGenerator::bundleTemplate(name);
    return text.value_or(QString());
}

// Any name other than "h" selects the implementation.
QString& PMExportCodeWindowController::fileText(const QString& file) {
    return file == u"h" ? headerText_ : implementationText_;
}

// ---- Rebuilding ----

void PMExportCodeWindowController::resetText() {
    // A rebuild drops the drawing animation; its switch follows.
    showAnimatePathDrawing_ = false;
    // Fresh templates hold the default name again, so that is what the next replacement must look
    // for. The chosen name stays in classTitle_: with "Dial" chosen, updateText turns "
    // CustomView" into " Dial".
    previousClassTitle_ = kDefaultClassTitle;
    headerText_ = templateText(QStringLiteral("DrawRectRef.h"));
    implementationText_ = templateText(QStringLiteral("DrawRectRef.m"));
    const std::shared_ptr<PMCodeGenerator> generator = codeGenerator();
    const bool macOS = generator && generator->codeType() == ZVCodeTypeMacOS;
    // Replaced separately because updateCodeTypeText only exchanges the view class names, which
    // this line does not contain.
    if (macOS)
        headerText_.replace(QStringLiteral("#import <UIKit/UIKit.h>"), QStringLiteral("#import <Cocoa/Cocoa.h>"));
    // Must come before the insertions below, whose anchors are built from the chosen class name
    // and the platform's view class.
    updateText();

    if (generator && generator->codeDrawType() == PMCodeDrawTypeDrawMethod) {
        QString code = generator->generateTextFromPathContainers(sourcePathContainers_);
        // One level, for the body of drawRect; this form gets no indentation pass over the
        // implementation later.
        appendTabEachLine(code, 1);
        writeCodeInDrawRect(code);
    } else if (generator && generator->codeDrawType() == PMCodeDrawTypeShapeLayer) {
        const QString declarations = generator->propertyDeclarationForPathContainers(sourcePathContainers_, 0);
        switch (generator->propertyDeclareType()) {
        case PMPropertyDeclareInstanceVariable:
            // Instance variables need braces of their own directly after the @implementation line;
            // the two property forms go in as plain lines.
            insertTextAfterText(QStringLiteral("{\n%1\n}").arg(declarations),
                                QStringLiteral("@implementation %1").arg(classTitle_), QStringLiteral("\n"),
                                QStringLiteral("m"));
            break;
        case PMPropertyDeclareClassExtension:
            insertTextAfterText(declarations, QStringLiteral("@interface %1 ()").arg(classTitle_),
                                QStringLiteral("\n\n"), QStringLiteral("m"));
            break;
        case PMPropertyDeclareHeader:
            insertTextAfterText(declarations, headerInterfaceText(), QStringLiteral("\n\n"), QStringLiteral("h"));
            break;
        default:
            break;
        }
        const QString method = QStringLiteral("\n- (void)%1{\n%2\n}\n");
        // Both values are passed in one arg call, which substitutes in a single pass, so a percent
        // sign followed by a digit in a method's text is not taken for a placeholder.
        const QString paths = method.arg(
            kSetupPathsMethod, generator->setupGeneratedPathForShapeLayerTextForPathContainers(sourcePathContainers_, 0));
        const QString layers =
            method.arg(kSetupShapeLayerMethod, generator->setupShapeLayerTextForPathContainers(sourcePathContainers_, 0));
        const QString wake = QStringLiteral("- (void)awakeFromNib{\n%1\n}")
                                 .arg(QStringLiteral("[self %1];\n[self %2];").arg(kSetupShapeLayerMethod, kSetupPathsMethod));
        // Each goes right after the anchor, so they read: wake, layers, paths.
        insertTextAfterText(paths, kInitEndAnchor, QStringLiteral("\n"), QStringLiteral("m"));
        insertTextAfterText(layers, kInitEndAnchor, QStringLiteral("\n"), QStringLiteral("m"));
        insertTextAfterText(wake, kInitEndAnchor, QStringLiteral("\n\n"), QStringLiteral("m"));
    }
    // Runs after the code is in place, because it searches the implementation for calls that need
    // a helper, and before the indentation, so that helpers in the shape-layer form are indented
    // too.
    insertDrawingHelpers();
    appendTabWhenBracket(headerText_, false);
    // The shape-layer methods are joined without tabs, so the whole file is indented here. Doing
    // the same to the drawRect form would add tabs on top of those its code already has.
    if (generator && generator->codeDrawType() == PMCodeDrawTypeShapeLayer)
        appendTabWhenBracket(implementationText_, false);
    syncControls();
    refreshPreview();
}

void PMExportCodeWindowController::insertDrawingHelpers() {
    // What the drawing code calls beyond the platform goes into the class file itself, so the
    // exported pair builds on its own: the relative-point function and, on macOS, the path
    // conversion a shape layer needs.
    const QString anchor = QStringLiteral("@implementation %1").arg(classTitle_);
    // Each helper is added only if its call occurs. When both are needed, the second lands between
    // the first and the @implementation line.
    if (implementationText_.contains(QStringLiteral("ZTPointForRectAndAttributeWithFactor(")))
        insertTextBeforeText(templateText(QStringLiteral("DrawingPointHelper")), anchor, QStringLiteral("\n"),
                             QStringLiteral("m"));
    if (implementationText_.contains(QStringLiteral(".quartzPath;")))
        insertTextBeforeText(templateText(QStringLiteral("QuartzPathCategory")), anchor, QStringLiteral("\n"),
                             QStringLiteral("m"));
}

void PMExportCodeWindowController::updateText() {
    const QString title = classTitle_;
    setClassTitle(title);
    setTodayDate();
    setClassTitle(title);
    updateCodeTypeText();
}

void PMExportCodeWindowController::setTodayDate() {
    const QString today = QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy"));
    // The placeholder disappears with the first replacement, so a date is filled in only on
    // freshly loaded templates.
    headerText_.replace(QStringLiteral("<DATE>"), today);
    implementationText_.replace(QStringLiteral("<DATE>"), today);
}

void PMExportCodeWindowController::updateCodeTypeText() {
    // Works in both directions, whichever class the template names. headerInterfaceText builds its
    // anchor from the same choice, and the two have to agree or the header insertions find no
    // place.
    const std::shared_ptr<PMCodeGenerator> generator = codeGenerator();
    if (generator && generator->codeType() == ZVCodeTypeMacOS)
        headerText_.replace(QStringLiteral("UIView"), QStringLiteral("NSView"));
    else
        headerText_.replace(QStringLiteral("NSView"), QStringLiteral("UIView"));
}

QString PMExportCodeWindowController::viewClassTypeText() const {
    const std::shared_ptr<PMCodeGenerator> generator = codeGenerator();
    return generator && generator->codeType() == ZVCodeTypeMacOS ? QStringLiteral("NSView") : QStringLiteral("UIView");
}

QString PMExportCodeWindowController::headerInterfaceText() const {
    return QStringLiteral("@interface %1 : %2").arg(classTitle_, viewClassTypeText());
}

void PMExportCodeWindowController::writeCodeInDrawRect(const QString& code) {
    insertTextAfterText(QStringLiteral("- (void)drawRect:(CGRect)rect\n{\n%1\n}").arg(code), kInitEndAnchor,
                        QStringLiteral("\n\n"), QStringLiteral("m"));
}

// ---- Class name ----

bool PMExportCodeWindowController::setClassTitle(const QString& name) {
    // A rejected name changes neither the texts nor the stored names.
    if (!isValidIdentifier(name))
        return false;
    // The name is replaced only after a space or a double quote, which covers declarations and
    // imports: with "Dial", #import "CustomView.h" becomes #import "Dial.h".
    for (QString* text : {&headerText_, &implementationText_}) {
        text->replace(u' ' + previousClassTitle_, u' ' + name);
        text->replace(u'"' + previousClassTitle_, u'"' + name);
    }
    // Both names move together: one is what the next renaming searches for, the other is what the
    // anchors are built from.
    previousClassTitle_ = name;
    classTitle_ = name;
    // Setting a line edit's text moves its cursor and clears its undo history, so an equal text is
    // left alone.
    if (classTitleTextField_->text() != name)
        classTitleTextField_->setText(name);
    // Setting the text by program does not run the typing check, so the red of an earlier invalid
    // entry is cleared here.
    classTitleTextField_->setStyleSheet(QString());
    refreshPreview();
    return true;
}

// Applies the typed name when editing ends. An invalid one stays in the field for correction while
// the texts keep the last valid name; exporting checks the field again.
void PMExportCodeWindowController::classTitleEdited() {
    const QString text = classTitleTextField_->text();
    if (text == previousClassTitle_)
        return;
    if (setClassTitle(text)) {
        statusLabel_->hide();
    } else {
        statusLabel_->setText(tr("“%1” is not a valid class name: use a letter, then letters, digits or underscores "
                                 "(not a reserved word).")
                                  .arg(text));
        statusLabel_->show();
    }
}

// ---- Drawing animation ----

void PMExportCodeWindowController::setShowAnimatePathDrawing(bool show) {
    if (show == showAnimatePathDrawing_)
        return;
    // Switching off is nothing more than this rebuild, and switching on starts from it, so the
    // animation is never inserted twice. The rebuild also unchecks the box, which the end of this
    // method sets again.
    resetText();
    if (!show)
        return;
    const std::shared_ptr<PMCodeGenerator> generator = codeGenerator();
    QString body = templateText(QStringLiteral("AnimateParallelTemplate"));
    // Trailing line feeds go, so that the added lines follow the template's last line without a
    // gap.
    while (body.endsWith(u'\n'))
        body.chop(1);
    // Only the shape-layer form has layers to animate; the drawRect form gets the action alone.
    if (generator && generator->codeDrawType() == PMCodeDrawTypeShapeLayer) {
        // Instance variables are addressed by their bare names, properties through self.
        const QString prefix =
            generator->propertyDeclareType() == PMPropertyDeclareInstanceVariable ? QString() : QStringLiteral("self.");
        // These lines use pathAnimation without declaring it, so the template's text ahead of them
        // has to provide it.
        for (const QString& layer : generator->shapeLayerVariableNamesForPathContainers(sourcePathContainers_))
            body += QStringLiteral("\n[%1%2 addAnimation:pathAnimation forKey:@\"strokeEnd\"];").arg(prefix, layer);
    }
    // Indented as a method body before it is wrapped, since the pass over the whole file already
    // ran inside resetText.
    appendTabWhenBracket(body, true);
    const QString action = QStringLiteral("- (IBAction)%1:(id)sender{\n%2\n}").arg(kAnimateDrawingPathMethod, body);
    insertTextAfterText(action, kInitEndAnchor, QStringLiteral("\n\n"), QStringLiteral("m"));
    // The value 3 combines the bits 1 and 2, nonatomic and assign, which suits a plain number.
    insertTextAfterText(propertyNamed(QStringLiteral("animationDuration"), QStringLiteral("CGFloat"), 3),
                        headerInterfaceText(), QStringLiteral("\n\n"), QStringLiteral("h"));
    // Declared as it is defined, so that calling it from the header finds the method.
    insertTextBeforeText(QStringLiteral("- (IBAction)%1:(id)sender;").arg(kAnimateDrawingPathMethod),
                         QStringLiteral("@end"), QStringLiteral("\n"), QStringLiteral("h"));
    // Set only now because resetText clears it; syncControls then checks the box to match.
    showAnimatePathDrawing_ = true;
    syncControls();
    refreshPreview();
}

// ---- Controls ----

void PMExportCodeWindowController::codeTypeChanged(int segment) {
    // The tab's index is used directly as the code type, so the order of the tabs must match those
    // values; the drawing tabs below depend on the same. Without a generator the rebuild still
    // runs and shows the templates.
    if (const std::shared_ptr<PMCodeGenerator> generator = codeGenerator())
        generator->setCodeType(segment);
    resetText();
}

void PMExportCodeWindowController::codeDrawingTypeChanged(int segment) {
    if (const std::shared_ptr<PMCodeGenerator> generator = codeGenerator())
        generator->setCodeDrawType(segment);
    resetText();
}

void PMExportCodeWindowController::propertyDeclareChanged(int index) {
    if (const std::shared_ptr<PMCodeGenerator> generator = codeGenerator())
        generator->setPropertyDeclareType(index);
    resetText();
}

void PMExportCodeWindowController::sourceSegmentClicked(int segment) {
    // A tab bar can report -1 when it has no current tab, which names no text to show.
    if (segment != 0 && segment != 1)
        return;
    // Needed when the call does not come from the tab bar itself; the flag stops the bar's signal
    // from calling back in here.
    if (sourceFileSegment_->currentIndex() != segment) {
        syncing_ = true;
        sourceFileSegment_->setCurrentIndex(segment);
        syncing_ = false;
    }
    refreshPreview();
}

void PMExportCodeWindowController::refreshPreview() {
    const QString& shown = sourceFileSegment_->currentIndex() == 0 ? headerText_ : implementationText_;
    // Setting the text resets the cursor and recolours the whole document, so it is done only when
    // the text differs.
    if (previewTextView_->toPlainText() != shown)
        previewTextView_->setPlainText(shown);
}

// Brings the controls in line with the generator. Setting them raises the same signals as a click,
// and without the flag each one could start another rebuild. With no generator, only the animation
// box is updated.
void PMExportCodeWindowController::syncControls() {
    syncing_ = true;
    const std::shared_ptr<PMCodeGenerator> generator = codeGenerator();
    if (generator) {
        codeTypeSegment_->setCurrentIndex(generator->codeType() == ZVCodeTypeMacOS ? 1 : 0);
        drawingTypeSegment_->setCurrentIndex(generator->codeDrawType() == PMCodeDrawTypeShapeLayer ? 1 : 0);
        const int declare = generator->propertyDeclareType();
        // A declare type outside the list shows as no selection.
        propertyDeclarePopup_->setCurrentIndex(declare >= 0 && declare < propertyDeclarePopup_->count() ? declare : -1);
        // Only the shape-layer form declares its layers, so the choice has no effect on the other.
        propertyDeclarePopup_->setEnabled(generator->codeDrawType() == PMCodeDrawTypeShapeLayer);
    }
    animateCheckBox_->setChecked(showAnimatePathDrawing_);
    syncing_ = false;
}

// ---- Export ----

void PMExportCodeWindowController::exportCode() {
    // The folder panel and the warning are sheets of this window, as every panel is.
    ui::FilePanelOptions options;
    options.kind = ui::FilePanelOptions::Kind::Folder;
    options.title = tr("Export Code To");
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    const std::optional<QStringList> chosen = ui::filePanels().runModal(options, this);
    // Cancelling the panel is not an error and shows no message.
    if (!chosen || chosen->isEmpty())
        return;
    if (!exportCodeToFolder(chosen->front())) {
        ui::AlertOptions alert;
        alert.messageText = tr("Export Code");
        alert.informativeText = errorMessage_;
        ui::alerts().runModal(alert, this);
    }
}

// Writes both files or reports why not: on failure errorMessage_ and the status line hold the
// reason, and exportCode shows the same text as an alert.
bool PMExportCodeWindowController::exportCodeToFolder(const QString& folder) {
    errorMessage_.clear();
    const QString fieldText = classTitleTextField_->text();
    // The field may hold a name that was not applied yet. It is applied first, so that the file
    // names and the class name inside the files agree.
    if (fieldText != previousClassTitle_ && !setClassTitle(fieldText)) {
        errorMessage_ = tr("“%1” is not a valid class name, so nothing was exported.").arg(fieldText);
        statusLabel_->setText(errorMessage_);
        statusLabel_->show();
        return false;
    }
    // The class name is an identifier: a single, safe file name inside the folder.
    const QDir dir(folder);
    const QString headerPath = dir.filePath(classTitle_ + QStringLiteral(".h"));
    const QString implementationPath = dir.filePath(classTitle_ + QStringLiteral(".m"));
    // Returns false so that each failing step can report and leave in one statement.
    const auto fail = [&](const QString& path, const QString& reason) {
        errorMessage_ = tr("The code could not be exported: “%1” could not be written (%2).")
                            .arg(QDir::toNativeSeparators(path), reason);
        statusLabel_->setText(errorMessage_);
        statusLabel_->show();
        return false;
    };

    // A QSaveFile collects its data apart from the target and replaces it only on commit. Both
    // files are written completely before either is committed, so a failed open or write leaves
    // existing files unchanged.
    QSaveFile header(headerPath);
    QSaveFile implementation(implementationPath);
    const QByteArray headerBytes = headerText_.toUtf8();
    const QByteArray implementationBytes = implementationText_.toUtf8();
    // A short write counts as a failure too, hence the comparison with the size in bytes, which
    // can exceed the number of characters in UTF-8.
    if (!header.open(QIODevice::WriteOnly) || header.write(headerBytes) != headerBytes.size())
        return fail(headerPath, header.errorString());
    if (!implementation.open(QIODevice::WriteOnly) ||
        implementation.write(implementationBytes) != implementationBytes.size()) {
        // Drops the header already written, which has not reached its target yet.
        header.cancelWriting();
        return fail(implementationPath, implementation.errorString());
    }
    // What the header held, so that a failed implementation leaves the folder as it was.
    std::optional<QByteArray> formerHeader;
    // Has to be read before the commit below replaces it. The file is closed again when the if
    // statement ends, so it is not held open during the replacement.
    if (QFile existing(headerPath); existing.exists() && existing.open(QIODevice::ReadOnly))
        formerHeader = existing.readAll();
    if (!header.commit()) {
        implementation.cancelWriting();
        return fail(headerPath, header.errorString());
    }
    if (!implementation.commit()) {
        const QString reason = implementation.errorString();
        if (formerHeader) {
            // The header's own QSaveFile is finished once committed, so the old bytes go back
            // through a new one.
            QSaveFile restore(headerPath);
            if (restore.open(QIODevice::WriteOnly)) {
                restore.write(*formerHeader);
                restore.commit();
            }
        } else {
            QFile::remove(headerPath);
        }
        return fail(implementationPath, reason);
    }
    statusLabel_->hide();
    return true;
}

// ---- Text helpers ----

void PMExportCodeWindowController::insertTextAfterText(const QString& text, const QString& anchor,
                                                       const QString& between, const QString& file) {
    // Uses the first occurrence of the anchor; if there is none, the text stays as it is and no
    // error is reported. Later insertions at the same anchor end up ahead of earlier ones. With
    // anchor "A", separator "\n" and text "X", "A\nB" becomes "A\nX\nB".
    QString& target = fileText(file);
    const qsizetype at = target.indexOf(anchor);
    if (at < 0)
        return;
    target.insert(at + anchor.size(), between + text);
}

void PMExportCodeWindowController::insertTextBeforeText(const QString& text, const QString& anchor,
                                                        const QString& between, const QString& file) {
    QString& target = fileText(file);
    const qsizetype at = target.indexOf(anchor);
    if (at < 0)
        return;
    // Steps back over the line feed expected before the anchor, so that it ends the inserted text
    // instead. In "a\n@end" the anchor is at 2, and inserting "\nX" at 1 gives "a\nX\n@end". An
    // anchor at the very start is held at 0.
    target.insert(std::max<qsizetype>(at - 1, 0), between + text);
}

void PMExportCodeWindowController::replaceText(const QString& text, const QString& replacement, const QString& file) {
    // An empty file name means both texts; unlike in fileText, an unknown name changes neither.
    if (file.isEmpty() || file == u"h")
        headerText_.replace(text, replacement);
    if (file.isEmpty() || file == u"m")
        implementationText_.replace(text, replacement);
    refreshPreview();
}

// Builds a property declaration from attribute bits, listed in the order of the table whatever
// their combination: 5 is 1 and 4 and gives "(nonatomic, strong)".
QString PMExportCodeWindowController::propertyNamed(const QString& name, const QString& type, unsigned bits) {
    QStringList attributes;
    const std::pair<unsigned, const char*> names[] = {{1, "nonatomic"}, {2, "assign"}, {4, "strong"}, {8, "weak"}};
    for (const auto& [bit, attribute] : names)
        if (bits & bit)
            attributes << QString::fromLatin1(attribute);
    return QStringLiteral("@property (%1) %2 %3;").arg(attributes.join(QStringLiteral(", ")), type, name);
}

void PMExportCodeWindowController::appendTabEachLine(QString& text, int tabCount) {
    if (tabCount <= 0)
        return;
    const QString tabs(tabCount, u'\t');
    QStringList lines = text.split(u'\n');
    // Empty lines get the tabs as well.
    for (QString& line : lines)
        line.prepend(tabs);
    text = lines.join(u'\n');
}

// Indents by brace depth, one tab per level, and with forceAppendEachLine starts one level in. The
// tabs are added to those a line already has, so a second pass over the same text would indent it
// twice.
void PMExportCodeWindowController::appendTabWhenBracket(QString& text, bool forceAppendEachLine) {
    int depth = forceAppendEachLine ? 1 : 0;
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        // A closing brace lowers the depth before its line is indented and an opening one raises
        // it afterwards, so both stand at the outer level: "a{\nb\n}" becomes "a{\n\tb\n}", and
        // inside a block "} else {" keeps the depth for what follows. An unmatched closing brace
        // cannot take the depth below zero.
        if (line.contains(u'}'))
            depth = std::max(depth - 1, 0);
        line.prepend(QString(depth, u'\t'));
        if (line.contains(u'{'))
            ++depth;
    }
    text = lines.join(u'\n');
}
