// Core Text names that generated code uses (declaration stub for the syntax check): the text
// attribute keys of the Core Text form of rich text.
#pragma once
#import "../KelvaneFoundationStub.h"

extern const CFStringRef kCTStrokeColorAttributeName;
extern const CFStringRef kCTUnderlineColorAttributeName;
