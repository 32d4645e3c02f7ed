#pragma once
// PMPage: one page of path containers with a thumbnail and a vertex count text. Nothing in
// the application makes pages yet; the class keeps its contract.
#include "pathmodel/PMPathContainer.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Image.h"
#include "platform/ns/Object.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class PMPage : public ns::Object {
    NS_DECLARE_CLASS(PMPage)
public:
    using ContainerList = std::vector<std::shared_ptr<PMPathContainer>>;

    // The thumbnail is the bundle image "grid.png".
    PMPage();
    // Keeps the containers as given, without counting them. The thumbnail is the picture of
    // the view they came from, which the caller renders (this library draws no widgets).
    PMPage(ContainerList containers, std::shared_ptr<cg::Image> thumbnail);

    const ContainerList& pathContainers() const { return pathContainers_; }
    // Stores the containers, then counts them (setNeedUpdate).
    void setPathContainers(ContainerList containers);
    const std::shared_ptr<cg::Image>& thumbnailImage() const { return thumbnailImage_; }
    void setThumbnailImage(const std::shared_ptr<cg::Image>& image);
    // "Vertex count: N" as last counted; empty before the first count.
    const QString& vertexDetail() const { return vertexDetail_; }
    std::int64_t vertexCount() const { return vertexCount_; }
    // Counts the control points of every container and announces "vertexDetail" (the count
    // itself is not announced).
    void setNeedUpdate();
    // Every container's path appended, in order.
    cg::BezierPath allPathContainersBezierPath() const;

private:
    ContainerList pathContainers_;
    std::shared_ptr<cg::Image> thumbnailImage_;
    QString vertexDetail_;
    std::int64_t vertexCount_ = 0;
};
