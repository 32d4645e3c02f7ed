#pragma once
// Fakes of the canvas, animation list, animations and bindings the code generator reads, and a
// fixture that makes a generator wired to them with private user defaults and notifications.
#include "codegen/ZVCodeGenerator.h"
#include "codegen/ZVCodeModelInterfaces.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UserDefaults.h"

#include <map>
#include <memory>
#include <ostream>
#include <vector>

// Failed comparisons of generated text print it as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace codegen_test {

inline QString s(const char* text) { return QString::fromUtf8(text); }

class FakeAnimation : public ZVCodeAnimationInterface {
public:
    explicit FakeAnimation(QString title, double duration = 1.5) : title_(std::move(title)), duration_(duration) {}
    QString title() const override { return title_; }
    std::shared_ptr<ns::Object> externalObject() const override { return external_; }
    void setExternalObject(const std::shared_ptr<ns::Object>& object) override { external_ = object; }
    double duration() const { return duration_; }

private:
    QString title_;
    double duration_;
    std::shared_ptr<ns::Object> external_;
};

class FakeAnimationList : public ZVCodeAnimationListInterface {
public:
    std::vector<std::shared_ptr<ZVCodeAnimationInterface>> animations() const override {
        return {list.begin(), list.end()};
    }
    double totalDurationFromAnimationIncludingGroupAnimation(const ZVCodeAnimationInterface& a) const override {
        return static_cast<const FakeAnimation&>(a).duration();
    }
    std::shared_ptr<FakeAnimation> add(const QString& title, double duration = 1.5) {
        list.push_back(std::make_shared<FakeAnimation>(title, duration));
        return list.back();
    }
    std::vector<std::shared_ptr<FakeAnimation>> list;
};

class FakeBindContainer : public ZVCodeBindContainerInterface {
public:
    void enumerateBindingsForType(std::int32_t type,
                                  const std::function<void(const ZVCodeBinding&, bool& stop)>& body) const override {
        bool stop = false;
        for (int pass : {1, 3}) {
            if (type != 0 && type != pass)
                continue;
            for (const ZVCodeBinding& b : bindings)
                if (b.bindType == pass && !stop)
                    body(b, stop);
        }
    }
    std::optional<ZVCodeBinding> bindPropertyFromOwner(const ns::Object* owner, const QString& keypath) const override {
        for (const auto& [o, k, b] : bound)
            if (o == owner && k == keypath)
                return b;
        return std::nullopt;
    }
    std::vector<ZVCodeBinding> bindings;
    std::vector<std::tuple<const ns::Object*, QString, ZVCodeBinding>> bound;
};

// Answers what the application's canvas adapter answers: its root live layer (none unless a
// test gives one: the generator's own tests build no live layers), its layers by identifier,
// and no binding container (the document's bindings reach the generator directly, as
// `bindings` does in the fixture below).
class FakeCanvas : public ZVCodeCanvasInterface {
public:
    QString uniqueId() const override { return id; }
    double pathViewHeight() const override { return height; }
    std::optional<cg::Color> rootLayerBackgroundColor() const override { return background; }
    std::shared_ptr<ZVCodeAnimationListInterface> animationListController() const override { return animations; }
    std::shared_ptr<ZVCodeBindContainerInterface> bindContainer() const override { return bindings; }
    std::shared_ptr<ca::Layer> rootLayer() const override { return root; }
    std::shared_ptr<ZVPathGroup> pathGroupWithUniqueId(const QString& identifier) const override {
        const auto it = byId.find(identifier);
        return it == byId.end() ? nullptr : it->second;
    }

    QString id = QStringLiteral("canvas-1");
    double height = 400;
    std::optional<cg::Color> background;
    std::shared_ptr<FakeAnimationList> animations = std::make_shared<FakeAnimationList>();
    std::shared_ptr<FakeBindContainer> bindings = std::make_shared<FakeBindContainer>();
    std::shared_ptr<ca::Layer> root;
    std::map<QString, std::shared_ptr<ZVPathGroup>> byId;
};

// A generator on private defaults and notifications, linked to a fake canvas (whose named
// values reach the generator through the canvas, as a document window's do).
struct GeneratorFixture {
    explicit GeneratorFixture(ZVCodeGenerator::TemplateReader reader = {}) {
        generator = std::make_shared<ZVCodeGenerator>(defaults, std::move(reader), &center);
        generator->setPathView(canvas);
        generator->setAnimationController(canvas->animations);
        generator->setTodayDate(QStringLiteral("1/2/25"));
        generator->setAppVersion(QStringLiteral("1.0"));
    }
    // A main run over one (not yet modelled) root: the file of that type.
    std::optional<QString> run(std::int32_t fileType = 0) {
        return generator->generateAttributeTextFromPathContainers(roots(), fileType);
    }
    static ZVCodeGenerator::Roots roots() { return ZVCodeGenerator::Roots(1); }

    std::shared_ptr<ns::UserDefaults> defaults = std::make_shared<ns::UserDefaults>();
    ns::NotificationCenter center;
    std::shared_ptr<FakeCanvas> canvas = std::make_shared<FakeCanvas>();
    std::shared_ptr<ZVCodeGenerator> generator;
};

} // namespace codegen_test
