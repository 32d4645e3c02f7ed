#pragma once
// The colouring rules of generated code and their colours:
// - the layer-and-animation generator's eight patterns, whose method words depend on the
//   language and on whether the run met an emitter layer;
// - the drawing-code generator's seven patterns;
// - the highlighting text storage's seven patterns (the code windows colour with these on
//   every edit).
// Each set is compiled once for the life of the process and shared.
#include "codegen/CodeColorizer.h"
#include "platform/cg/Color.h"

#include <QString>

#include <cstdint>

namespace codegen {

// One colour per role; `define` is black in the sets that have no define role.
struct CodeColorPalette {
    cg::Color system, digit, method, user, string, comment, define;
    const cg::Color& colorForRole(CodeColorRole role) const;

    // "#A90D91", "#1C00CE", "#5B2599", "#3E6D74", "#C41A15", "#007400", "#63381F".
    static const CodeColorPalette& light();
    // "#FC5FA3", "#9686F5", "#7AC8B6", "#91D462", "#FC6A5D", "#6C7986", "#FD8F3F".
    static const CodeColorPalette& dark();
};

// The method-word pattern of the layer-and-animation generator for a language (0 Objective-C,
// 1 Swift, other values piece A alone), with the emitter words when the run met an emitter.
QString layerCodeMethodWordPattern(std::int32_t language, bool hasEmitterLayer);

// Keywords, numbers, framework names, method words, support names, strings, comments,
// preprocessor lines and constants, in this order.
const CodeColorRules& layerCodeColorRules(std::int32_t language, bool hasEmitterLayer);
// Keywords, numbers, framework names, method words, support names, strings, comments.
const CodeColorRules& drawingCodeColorRules();
// The same roles with the storage's own keyword, method-word and string patterns.
const CodeColorRules& highlightingStorageColorRules();

// True when the application's palette is dark (a light text colour on a dark window), which is
// how the desktop's dark appearance reaches Qt; false without a GUI application.
bool systemPrefersDarkAppearance();

} // namespace codegen
