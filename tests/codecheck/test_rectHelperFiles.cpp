// The rectangle helper files the document exports compile as generated code does, on both
// platforms.
#include "ObjCSyntaxCheck.h"
#include "document/ZVCodeExport.h"

#include <gtest/gtest.h>

TEST(RectHelperFiles, CompileOnBothPlatforms) {
    const QString header = ZVCodeExport::rectHelperHeader();
    const QString implementation = ZVCodeExport::rectHelperImplementation();
    ASSERT_FALSE(header.isEmpty());
    ASSERT_FALSE(implementation.isEmpty());
    for (codecheck::Platform platform : {codecheck::Platform::iOS, codecheck::Platform::macOS}) {
        const QString errors = codecheck::objcSyntaxErrors(
            {{QStringLiteral("RectHelper.h"), header}, {QStringLiteral("RectHelper.m"), implementation}}, platform);
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    }
}
