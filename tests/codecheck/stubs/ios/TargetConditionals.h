// Target conditionals of the ios stubs (declaration stub for the syntax check).
#pragma once
#define TARGET_OS_IPHONE 1
#define TARGET_OS_IOS 1
#define TARGET_OS_OSX 0
#define TARGET_OS_MAC 1
#define TARGET_IPHONE_SIMULATOR 0
