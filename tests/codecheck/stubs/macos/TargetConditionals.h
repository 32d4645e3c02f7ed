// Target conditionals of the macos stubs (declaration stub for the syntax check).
#pragma once
#define TARGET_OS_IPHONE 0
#define TARGET_OS_IOS 0
#define TARGET_OS_OSX 1
#define TARGET_OS_MAC 1
#define TARGET_IPHONE_SIMULATOR 0
