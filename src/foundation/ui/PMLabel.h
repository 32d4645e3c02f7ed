#pragma once
// A label on a filled, hairline-bordered background that matches the light or dark
// appearance, chosen once when the label is made.
#include "platform/cg/Color.h"

#include <QLabel>

#include <optional>

class PMLabel : public QLabel {
    Q_OBJECT
public:
    explicit PMLabel(QWidget* parent = nullptr);
    explicit PMLabel(const QString& text, QWidget* parent = nullptr);

    static constexpr double kBorderWidth = 0.5;
    const cg::Color& backgroundColor() const { return background_; }
    // None in the dark appearance.
    const std::optional<cg::Color>& borderColor() const { return border_; }

private:
    void commonInit();

    cg::Color background_;
    std::optional<cg::Color> border_;
};
