#pragma once
// ZTCodeMethod: one method of the generated view class before a language back-end renders
// it — its Objective-C style title ("animationDidStop:finished:" or "setupLayers"), parameter
// types, names and default values, body, the category and position that place it in the
// file, and its kind (plain, overriding setter, observed property, override).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class ZTCodeMethod {
public:
    enum MethodType : std::int32_t {
        Plain = 0,
        OverrideSetter = 1,    // Swift "override var x: T{ didSet{…} }", Objective-C setter calling super
        ObservedProperty = 2,  // Swift "var x: T = v{ didSet{…} }"
        OverrideMethod = 3,    // Swift "override func …"
    };

    ZTCodeMethod() = default;
    ZTCodeMethod(QString title, QString body, std::int32_t category);
    ZTCodeMethod(QString title, QStringList paramTypes, QStringList paramNames, QStringList defaultValues,
                 QString body, std::int32_t category);

    std::int64_t paramCount() const { return paramCount_; }
    bool isClassMethod() const { return isClassMethod_; }
    void setIsClassMethod(bool v) { isClassMethod_ = v; }
    bool isIBActionMethod() const { return isIBActionMethod_; }
    std::int32_t methodType() const { return methodType_; }
    void setMethodType(std::int32_t v) { methodType_ = v; }
    std::int32_t category() const { return category_; }
    void setCategory(std::int32_t v) { category_ = v; }
    // "void" when none was set.
    QString returnClass() const { return returnClass_.isEmpty() ? QStringLiteral("void") : returnClass_; }
    // Also decides whether the method is an action ("IBAction").
    void setReturnClass(const QString& v);
    const QString& titleMethod() const { return titleMethod_; }
    void setTitleMethod(const QString& v);
    const QStringList& paramTypes() const { return paramTypes_; }
    void setParamTypes(const QStringList& v) { paramTypes_ = v; }
    const QStringList& paramNames() const { return paramNames_; }
    void setParamNames(const QStringList& v) { paramNames_ = v; }
    const QStringList& defaultValues() const { return defaultValues_; }
    void setDefaultValues(const QStringList& v) { defaultValues_ = v; }
    const QString& bodyString() const { return bodyString_; }
    void setBodyString(const QString& v) { bodyString_ = v; }
    std::int64_t methodPosition() const { return methodPosition_; }
    void setMethodPosition(std::int64_t v) { methodPosition_ = v; }
    const QString& varName() const { return varName_; }
    void setVarName(const QString& v) { varName_ = v; }
    const QString& initialValue() const { return initialValue_; }
    void setInitialValue(const QString& v) { initialValue_ = v; }
    // A title built from a document's name (an animation's add method): the words in it are
    // the user's, so no back-end reads a label out of them.
    bool isTitleFromName() const { return titleFromName_; }
    void setTitleFromName(bool v) { titleFromName_ = v; }

    // The title split at ":" gives n parts; the count is n − 1.
    void updateParamcount();
    // "+" for a class method, "-" otherwise.
    QString methodTypeString() const { return isClassMethod_ ? QStringLiteral("+") : QStringLiteral("-"); }
    // The title up to its first ":" when the method has parameters, else the whole title.
    QString firstTitleMethod() const;
    // Absent without parameters; otherwise the title's components (trailing empty one dropped),
    // each with its first letter lower-cased.
    std::optional<QStringList> titleMethodComponents() const;
    // The title split at ":" (trailing empty part dropped, letters unchanged); absent when the
    // title holds no ":".
    static std::optional<QStringList> titleMethodComponents(const QString& title);

private:
    std::int64_t paramCount_ = 0;
    bool isClassMethod_ = false;
    bool isIBActionMethod_ = false;
    std::int32_t methodType_ = Plain;
    std::int32_t category_ = 0;
    QString returnClass_;
    QString titleMethod_;
    QStringList paramTypes_;
    QStringList paramNames_;
    QStringList defaultValues_;
    QString bodyString_;
    std::int64_t methodPosition_ = 0;
    QString varName_;
    QString initialValue_;
    bool titleFromName_ = false;
};
