// The example documents of File > Load Example that are made by program, through the
// application's own model: layers as the canvas's shape tools make them, timelines as the timeline
// adds them, the document's bytes as Save writes them.
//
// Each scene shows its model at the playhead's start (every timeline starts from the layer's own
// value, as a timeline the user adds does), and a finite animation ends on it again. To write the
// files into the resources folder, run the examples test with KELVANE_WRITE_EXAMPLES set to that
// folder.
#pragma once

#include <QByteArray>
#include <QStringList>

// The titles of the examples made here (each one's file is "<title>.zv").
QStringList generatedExampleTitles();

// The document bytes of the example `title`; empty for a title not made here.
QByteArray generatedExampleDocument(const QString& title);
