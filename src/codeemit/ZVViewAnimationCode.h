#pragma once
// ZVViewAnimationCode: the animations of a view layer written as UIKit block animations of its
// view (iOS only). The timelines of one animation choose one of three forms:
//  - 2, a plain animation: every attribute starts together (and, alone, starts at once with an
//    ease-in-ease-out or custom curve);
//  - 3, with delay and options (curve, repeat, autoreverse);
//  - 4, keyframes: one relative keyframe per keytime segment of every enabled timeline, within
//    the span from the earliest start to the latest end.
// The statements inside the blocks set view properties to bare values (points, rectangles,
// platform colours, numbers); the generator's option mask is restored on return.
#include "codegen/CodeText.h"
#include "codegen/ZVCodeModelInterfaces.h"

#include <QString>

#include <memory>
#include <vector>

class ZVCodeGenerator;
class ZVPathGroup;
class ZVKeyFrameAttribute;

class ZVViewAnimationCode {
public:
    using Timelines = std::vector<ZVCodeLayerTimelines::Entry>;
    // `group` is the layer's group attribute (its timing, repetition and autoreverse stand for
    // the whole view); null when the layer has none.
    ZVViewAnimationCode(ZVCodeGenerator& generator, ZVPathGroup& layer, std::shared_ptr<ZVKeyFrameAttribute> group);

    enum Form { FormNone = 0, FormPlain = 2, FormDelayed = 3, FormKeyframes = 4 };
    static int viewAnimationTypeBasedFromTimelines(const Timelines& timelines);

    // The animation text addressing the view as `var`; nothing for no timeline.
    codegen::CodeText UIViewAnimationStringForTimelines(const Timelines& timelines, const QString& var);
    codegen::CodeText UIViewAnimationStringForTimelines(const Timelines& timelines);
    // The text of a copy of the layer: the view declared when the prefix mode asks for it.
    codegen::CodeText UIViewAnimationString(const Timelines& timelines);

    // ---- UIKit call texts ----
    QString animateWithDuration(const QString& duration, const QString& animations, const QString& completion) const;
    QString animateWithDurationDelayOptions(const QString& duration, const QString& delay, const QString& options,
                                            const QString& animations, const QString& completion) const;
    QString animateKeyframesWithDuration(const QString& duration, const QString& delay, const QString& options,
                                         const QString& animations, const QString& completion) const;
    QString addKeyframeWithRelativeStartTime(const QString& start, const QString& duration,
                                             const QString& animations) const;

private:
    ZVCodeGenerator& g_;
    ZVPathGroup& layer_;
    std::shared_ptr<ZVKeyFrameAttribute> group_;
};
