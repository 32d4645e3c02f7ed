#pragma once
// The property inspector's bound colour wells: the fill and border wells of its rows show the
// named colour their key path is bound to and bind, rename and unbind through the inspector.
// With several layers selected each selected layer is bound (never the multi-selection proxy,
// which is not a layer of the document).
#include "inspector/ZVColorBindedWell.h"

#include <QString>

#include <memory>

class PMSelectorViewController;
class ZVPathGroup;

// "fill", "viewCell" and "textCell" stand for "fillColor", "border" for "borderColor"; other
// rows for none (empty).
QString pmBindKeypathForRow(const QString& identifier);
ZVColorBindedWellDelegate pmSelectorBindDelegate(const std::weak_ptr<PMSelectorViewController>& inspector);
// The well's title: the name of the named colour bound at the row's key path of the layer
// (the first selected layer for the proxy); none when unbound.
void pmShowBindTitle(ZTGradientColorWell* well, const PMSelectorViewController& inspector, const QString& identifier);
