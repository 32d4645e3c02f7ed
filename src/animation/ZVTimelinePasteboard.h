#pragma once
// The data of the timeline panel's pasteboard "ZVTimeline" (type "PathGroup Keyframe type"): a
// keyed archive of the dictionary {"pathGroup": a layer, "timelines": that layer's timelines
// in one animation, in the animation's order}. Only the layer's unique identifier matters to
// a paste; the layer travels whole because the stored form has always carried it.
//
// Pasteboard data may come from any program. The reader decodes within the unarchiver's
// limits and budget and makes only the classes a layer and its timelines are made of
// (timelinePasteboardClasses); anything else, a missing entry or an entry of the wrong type
// answers nothing, never a part.
#include "platform/ns/KeyedUnarchiver.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ZVKeyPathTimeline;
class ZVPathGroup;

inline const QString kZVTimelinePasteboardName = QStringLiteral("ZVTimeline");
inline const QString kZVTimelinePasteboardType = QStringLiteral("PathGroup Keyframe type");

struct ZVTimelinePasteboardContents {
    std::shared_ptr<ZVPathGroup> pathGroup;
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;
};

// The model classes the reader makes.
const ns::KeyedUnarchiver::AllowedClasses& timelinePasteboardClasses();
QByteArray timelinePasteboardData(const std::shared_ptr<ZVPathGroup>& layer,
                                  const std::vector<std::shared_ptr<ZVKeyPathTimeline>>& timelines);
std::optional<ZVTimelinePasteboardContents> timelinePasteboardContents(const QByteArray& data);
