#pragma once
// ZVImageExport: the export panel's images of the export frame — the 1x picture, and the 2x
// and 3x ones when asked — as one ZVExportFileSet named after the export name: "<name>.png",
// "<name>@2x.png", "<name>@3x.png" (or ".jpg"). The pictures come from a render function (the
// canvas's picture of the chosen layers) at the scale s = percentage / 100 ÷ the backing
// factor, 2s and 3s; the backing factor is KMPathView's, 1 in the application, so the pixel
// sizes never depend on the monitor.
//
// An empty frame, a percentage that is not above 0, or a picture that cannot be made gives no
// files and the reason, so nothing is written.
#include "document/ZVExportFileSet.h"
#include "platform/cg/Geometry.h"
#include "platform/cg/Image.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace ZVImageExport {

struct Settings {
    QString exportName = QStringLiteral("Image");
    double percentage = 100.0;
    bool export2x = false;
    bool export3x = false;
    // PNG (4) or JPEG (3), the platform's bitmap file type codes.
    cg::BitmapImageFileType bitmapType = cg::BitmapImageFileType::PNG;
};

// The pictures at a render scale.
using Renderer = std::function<QImage(double scale)>;

double renderScale(double percentage, double backingScaleFactor);
QString extensionForType(cg::BitmapImageFileType type);
// The reason an export of this frame and percentage cannot be made (empty when it can).
QString refusal(cg::Rect frame, double percentage);

// The file set, or nothing with *why set.
std::optional<ZVExportFileSet> imageFiles(const QString& folder, cg::Rect frame, const Settings& settings,
                                          double backingScaleFactor, const Renderer& render, QString* why);

// The GIF's path in the folder: the export name made safe, with "gif".
QString gifFileName(const QString& exportName);

} // namespace ZVImageExport
