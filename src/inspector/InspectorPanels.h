#pragma once
// The inspector library's panels in a document window: the property inspector, the script-layer
// inspector, the vertex inspector, the keyframe inspector, the layer outline and the canvas
// options. Each is made through ZVPanelRegistry for its role; the window docks the panel's view
// and gives it the canvas.
//
// A selection inspector follows the canvas as the document binds it: its "selectedPathContainer"
// and "selectedPathContainers" are bound to the canvas's keys of the same names while it shows
// that canvas, and unbound when the window lets it go.
#include "canvas/ZVPanelInterfaces.h"

#include <memory>

class KMPathView;
class PMAbstractSelectorViewController;

// Registers the factories of every panel this library provides (called once from main and
// from the tests that compose a window).
void registerInspectorPanels();

// Binds (or, with a null canvas, unbinds) an inspector controller's selection to the canvas.
void bindInspectorSelection(ns::Object& inspector, const std::shared_ptr<KMPathView>& canvas);
