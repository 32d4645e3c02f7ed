/*
 * Keeps a method's title and the facts derived from it in step, and cuts the title into the pieces
 * back-ends need for signatures and calls. Both constructors go through setTitleMethod, so the
 * parameter count is right from the start; the title readers rely on that count.
 */
#include "codegen/ZTCodeMethod.h"

#include "foundation/StringHelpers.h"

ZTCodeMethod::ZTCodeMethod(QString title, QString body, std::int32_t category)
    : category_(category), bodyString_(std::move(body)) {
    setTitleMethod(title);
}

ZTCodeMethod::ZTCodeMethod(QString title, QStringList paramTypes, QStringList paramNames, QStringList defaultValues,
                           QString body, std::int32_t category)
    : category_(category), paramTypes_(std::move(paramTypes)), paramNames_(std::move(paramNames)),
      defaultValues_(std::move(defaultValues)), bodyString_(std::move(body)) {
    setTitleMethod(title);
}

void ZTCodeMethod::setReturnClass(const QString& v) {
    returnClass_ = v;
    isIBActionMethod_ = v == u"IBAction";
}

void ZTCodeMethod::setTitleMethod(const QString& v) {
    titleMethod_ = v;
    updateParamcount();
}

void ZTCodeMethod::updateParamcount() {
    paramCount_ = titleMethod_.isNull() ? 0 : titleMethod_.count(u':');
}

QString ZTCodeMethod::firstTitleMethod() const {
    if (paramCount_ == 0)
        return titleMethod_;
    return titleMethod_.left(titleMethod_.indexOf(u':'));
}

// "animationDidStop:finished:" splits into three parts, the last one empty; dropping it leaves one
// component per parameter.
std::optional<QStringList> ZTCodeMethod::titleMethodComponents() const {
    if (paramCount_ == 0)
        return std::nullopt;
    QStringList parts = titleMethod_.split(u':');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    for (QString& p : parts)
        p = lowercaseStringFirstWord(p);
    return parts;
}

// Works on a bare string, so it tests the number of parts instead of a stored count.
std::optional<QStringList> ZTCodeMethod::titleMethodComponents(const QString& title) {
    QStringList parts = title.split(u':');
    if (parts.size() <= 1)
        return std::nullopt;
    if (parts.last().isEmpty())
        parts.removeLast();
    return parts;
}
