#pragma once
// The process's list of dynamic colours and gradients and the numbered variable names handed
// out for them. Entries are told apart by the colour or gradient object they hold (identity):
// an equal but distinct colour object is another entry. Main thread only.
#include "platform/cg/Color.h"
#include "platform/cg/Gradient.h"

#include <QString>

#include <memory>
#include <set>
#include <vector>

class PMDynamicAttribute {
public:
    static std::shared_ptr<PMDynamicAttribute> attributeWithName(const QString& name, std::shared_ptr<const cg::Color> color);
    static std::shared_ptr<PMDynamicAttribute> attributeWithName(const QString& name,
                                                                 std::shared_ptr<const cg::Gradient> gradient);
    QString name;
    std::shared_ptr<const cg::Color> color;
    std::shared_ptr<const cg::Gradient> gradient;
};

class PMDynamicManager {
public:
    static PMDynamicManager& sharedInstance();
    PMDynamicManager();

    // base1, base2, … : the first not handed out yet, which is then taken.
    QString sharedNumberedVarName(const QString& base);
    void addColorToDynamicList(const std::shared_ptr<const cg::Color>& color);
    void addGradientToDynamicList(const std::shared_ptr<const cg::Gradient>& gradient);
    bool dynamicColorListContainsColor(const std::shared_ptr<const cg::Color>& color) const;
    bool dynamicGradientListContainsGradient(const std::shared_ptr<const cg::Gradient>& gradient) const;

    const std::set<QString>& usedVariableNames() const { return usedVariableNames_; }
    const std::vector<std::shared_ptr<PMDynamicAttribute>>& colorList() const { return colorList_; }
    const std::vector<std::shared_ptr<PMDynamicAttribute>>& gradientList() const { return gradientList_; }

private:
    std::set<QString> usedVariableNames_;
    std::vector<std::shared_ptr<PMDynamicAttribute>> colorList_;
    std::vector<std::shared_ptr<PMDynamicAttribute>> gradientList_;
};
