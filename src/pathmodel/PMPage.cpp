/*
 * Holds a list of path containers and derives from it a vertex count, its text and one joined
 * path. Replacing the list through setPathContainers recounts at once, while a list passed to the
 * constructor leaves the count at 0 until setNeedUpdate runs. The count is stored, so points added
 * later inside a container show after another setNeedUpdate.
 */
#include "pathmodel/PMPage.h"

#include "pathmodel/PMKeyValue.h"

NS_DEFINE_CLASS(PMPage, ns::Object) {
    cls.property("thumbnailImage", &PMPage::thumbnailImage, &PMPage::setThumbnailImage);
    cls.readOnly("vertexDetail", &PMPage::vertexDetail).manual();
    cls.readOnly("vertexCount", &PMPage::vertexCount).manual();
}

PMPage::PMPage() {
    if (std::optional<cg::Image> grid = cg::Image::imageNamed(QStringLiteral("grid.png")))
        thumbnailImage_ = std::make_shared<cg::Image>(std::move(*grid));
}

PMPage::PMPage(ContainerList containers, std::shared_ptr<cg::Image> thumbnail)
    : pathContainers_(std::move(containers)), thumbnailImage_(std::move(thumbnail)) {}

void PMPage::setPathContainers(ContainerList containers) {
    pathContainers_ = std::move(containers);
    setNeedUpdate();
}

void PMPage::setThumbnailImage(const std::shared_ptr<cg::Image>& image) {
    pmStore(*this, thumbnailImage_, image, QStringLiteral("thumbnailImage"));
}

void PMPage::setNeedUpdate() {
    std::int64_t count = 0;
    for (const auto& c : pathContainers_)
        if (c)
            count += std::int64_t(c->controlPoints().size());
    // Stored before the announcement, so an observer of "vertexDetail" that also reads vertexCount
    // gets the matching number.
    vertexCount_ = count;
    PMChangeAnnouncement announce(*this, QStringLiteral("vertexDetail"));
    vertexDetail_ = QStringLiteral("Vertex count: %1").arg(count);
}

cg::BezierPath PMPage::allPathContainersBezierPath() const {
    cg::BezierPath path;
    for (const auto& c : pathContainers_)
        if (c)
            path.appendBezierPath(c->bezierPath());
    return path;
}
