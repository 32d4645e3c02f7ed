/*
 * Hands out numbered variable names and keeps two lists for the process, one of colours and one of
 * gradients, whose entries pair a name with a shared object. An add looks for the same object in
 * its list first, then takes a fresh name and appends an entry. Both lists draw their names from
 * one set, and nothing here gives a name back or removes an entry.
 */
#include "bindings/PMDynamicManager.h"

#include <algorithm>

std::shared_ptr<PMDynamicAttribute> PMDynamicAttribute::attributeWithName(const QString& name,
                                                                          std::shared_ptr<const cg::Color> color) {
    auto a = std::make_shared<PMDynamicAttribute>();
    a->name = name;
    a->color = std::move(color);
    return a;
}

std::shared_ptr<PMDynamicAttribute> PMDynamicAttribute::attributeWithName(const QString& name,
                                                                          std::shared_ptr<const cg::Gradient> gradient) {
    auto a = std::make_shared<PMDynamicAttribute>();
    a->name = name;
    a->gradient = std::move(gradient);
    return a;
}

PMDynamicManager& PMDynamicManager::sharedInstance() {
    static PMDynamicManager manager;
    return manager;
}

PMDynamicManager::PMDynamicManager() {
    // This first entry gets its name directly, so "test" is not entered in usedVariableNames_.
    colorList_.push_back(PMDynamicAttribute::attributeWithName(QStringLiteral("test"),
                                                               std::make_shared<const cg::Color>(cg::Color::blueColor())));
}

QString PMDynamicManager::sharedNumberedVarName(const QString& base) {
    // Counting starts at 1 on each call, and insert() tests and reserves the name in one step.
    // With color1 and color2 taken, the loop ends at 3 and returns color3.
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (usedVariableNames_.insert(name).second)
            return name;
    }
}

void PMDynamicManager::addColorToDynamicList(const std::shared_ptr<const cg::Color>& color) {
    // The list is searched before a name is asked for, so adding the same object again does not
    // use up a number.
    if (color && !dynamicColorListContainsColor(color))
        colorList_.push_back(PMDynamicAttribute::attributeWithName(sharedNumberedVarName(QStringLiteral("color")), color));
}

void PMDynamicManager::addGradientToDynamicList(const std::shared_ptr<const cg::Gradient>& gradient) {
    if (gradient && !dynamicGradientListContainsGradient(gradient))
        gradientList_.push_back(
            PMDynamicAttribute::attributeWithName(sharedNumberedVarName(QStringLiteral("gradient")), gradient));
}

bool PMDynamicManager::dynamicColorListContainsColor(const std::shared_ptr<const cg::Color>& color) const {
    return std::any_of(colorList_.begin(), colorList_.end(), [&](const auto& a) { return a->color == color; });
}

bool PMDynamicManager::dynamicGradientListContainsGradient(const std::shared_ptr<const cg::Gradient>& gradient) const {
    return std::any_of(gradientList_.begin(), gradientList_.end(), [&](const auto& a) { return a->gradient == gradient; });
}
