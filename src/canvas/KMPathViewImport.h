#pragma once
// The canvas library's part in opening SVG files as documents: a factory of temporary scene
// canvases that convert a file, installed in the document library at start-up.
void registerCanvasImporters();
