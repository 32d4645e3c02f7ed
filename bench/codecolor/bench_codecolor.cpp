// Colouring generated code: a view class file of 10,000 lines (shape layers with paths and
// keyframe animations, the kind of file a large scene gives) coloured whole, and coloured again
// after a one-line edit, the way a code window recolours while the user types. The figures to
// hold: a whole colouring under 100 ms, a recolouring after a one-line edit under 5 ms.
#include "codegen/CodeAttributedText.h"
#include "codegen/CodeColoringRules.h"
#include "codegen/ZVCodeGenerator.h"
#include "codeemit/ui/PMCodeHiglightingStorage.h"
#include "platform/ns/UserDefaults.h"
#include "../WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>

namespace {

constexpr int kLines = 10000;

// One shape layer of the generated class: set-up, a keyframe animation and its path method.
QString layerBlock(int n) {
    const QString i = QString::number(n);
    const QString x = QString::number(10 + n % 300) + QStringLiteral(".5");
    QString block = QStringLiteral(
        "\tCAShapeLayer * ovalN = [CAShapeLayer layer];\n"
        "\tovalN.frame = CGRectMake(X, 120.5, 48, 48);\n"
        "\tovalN.fillColor = [UIColor colorWithRed:0.92 green:0.33 blue:0.2 alpha:1].CGColor;\n"
        "\tovalN.strokeColor = [UIColor colorWithRed:0.404 green:0.404 blue:0.404 alpha:1].CGColor;\n"
        "\tovalN.lineWidth = 2;\n"
        "\tovalN.path = [self ovalNPath].CGPath;\n"
        "\t[self.layer addSublayer:ovalN];\n"
        "\tself.layers[@\"ovalN\"] = ovalN;\n"
        "\t\n"
        "\t////OvalN animation\n"
        "\tCAKeyframeAnimation * ovalNPositionAnim = [CAKeyframeAnimation animationWithKeyPath:@\"position\"];\n"
        "\tovalNPositionAnim.values = @[[NSValue valueWithCGPoint:CGPointMake(X, 144.5)], "
        "[NSValue valueWithCGPoint:CGPointMake(210, 80)]];\n"
        "\tovalNPositionAnim.keyTimes = @[@0, @1];\n"
        "\tovalNPositionAnim.duration = 1.25;\n"
        "\tovalNPositionAnim.timingFunction = [CAMediaTimingFunction "
        "functionWithName:kCAMediaTimingFunctionEaseInEaseOut];\n"
        "\t\n"
        "\tCAAnimationGroup * ovalNAnim = [ZVMethod groupAnimations:@[ovalNPositionAnim] fillMode:fillMode];\n"
        "\t[self.layers[@\"ovalN\"] addAnimation:ovalNAnim forKey:@\"ovalNAnim\"];\n"
        "}\n"
        "\n"
        "- (UIBezierPath*)ovalNPath{\n"
        "\tUIBezierPath * ovalNPath = [UIBezierPath bezierPath];\n"
        "\t[ovalNPath moveToPoint:CGPointMake(24, 0)];\n"
        "\t[ovalNPath addCurveToPoint:CGPointMake(48, 24) controlPoint1:CGPointMake(37.255, 0) "
        "controlPoint2:CGPointMake(48, 10.745)];\n"
        "\t[ovalNPath addCurveToPoint:CGPointMake(24, 48) controlPoint1:CGPointMake(48, 37.255) "
        "controlPoint2:CGPointMake(37.255, 48)];\n"
        "\t[ovalNPath addCurveToPoint:CGPointMake(0, 24) controlPoint1:CGPointMake(10.745, 48) "
        "controlPoint2:CGPointMake(0, 37.255)];\n"
        "\t[ovalNPath addCurveToPoint:CGPointMake(24, 0) controlPoint1:CGPointMake(0, 10.745) "
        "controlPoint2:CGPointMake(10.745, 0)];\n"
        "\t[ovalNPath closePath];\n"
        "\treturn ovalNPath;\n"
        "}\n");
    block.replace(QStringLiteral("ovalN"), QStringLiteral("oval") + i);
    block.replace(QStringLiteral("OvalN"), QStringLiteral("Oval") + i);
    block.replace(QStringLiteral("X,"), x + u',');
    return block;
}

const QString& generatedFile() {
    static const QString text = [] {
        QString t = QStringLiteral("//\n// CustomView.m\n//\n\n#import \"CustomView.h\"\n#import \"ZVMethod.h\"\n\n"
                                   "@implementation CustomView\n\n- (void)setupLayers{\n");
        const qsizetype linesPerBlock = layerBlock(0).count(u'\n');
        for (int n = 0; n * linesPerBlock < kLines; ++n)
            t += layerBlock(n);
        // Exactly kLines lines.
        qsizetype at = 0;
        for (int line = 0; line < kLines; ++line)
            at = t.indexOf(u'\n', at) + 1;
        return t.left(at);
    }();
    return text;
}

// A line in the middle, and the same line with one word changed.
std::pair<qsizetype, qsizetype> middleLine(const QString& text) {
    qsizetype start = 0;
    for (int line = 0; line < kLines / 2; ++line)
        start = text.indexOf(u'\n', start) + 1;
    return {start, text.indexOf(u'\n', start) - start};
}

void BM_GeneratorColoursTheWholeFile(benchmark::State& state) {
    ZVCodeGenerator generator(std::make_shared<ns::UserDefaults>());
    generator.appendTabWhenBracketForMutableString(QStringLiteral("x\n"), false); // a short file was indented last
    codegen::layerCodeColorRules(0, false); // compiled once per process, as in the application
    for (auto _ : state) {
        codegen::CodeAttributedText text(generatedFile());
        generator.setupAttributedString(text);
        benchmark::DoNotOptimize(text.colorRuns().size());
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_GeneratorColoursTheWholeFile)->Unit(benchmark::kMillisecond);

void BM_ColorizerColoursTheWholeFile(benchmark::State& state) {
    const codegen::CodeColorRules& rules = codegen::highlightingStorageColorRules();
    for (auto _ : state) {
        codegen::CodeColorizer colorizer(rules);
        colorizer.setText(generatedFile());
        benchmark::DoNotOptimize(colorizer.runs().size());
    }
}
BENCHMARK(BM_ColorizerColoursTheWholeFile)->Unit(benchmark::kMillisecond);

void BM_ColorizerAfterOneLineEdit(benchmark::State& state) {
    codegen::CodeColorizer colorizer(codegen::layerCodeColorRules(0, false));
    colorizer.setText(generatedFile());
    const auto [start, length] = middleLine(generatedFile());
    const QString original = generatedFile().mid(start, length);
    const QString edited = original + QStringLiteral(" // edited");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const auto [from, to] = flip ? colorizer.replaceText(start, original.size(), edited)
                                     : colorizer.replaceText(start, edited.size(), original);
        benchmark::DoNotOptimize(colorizer.runs(from, to).size());
    }
}
BENCHMARK(BM_ColorizerAfterOneLineEdit)->Unit(benchmark::kMicrosecond);

// The code window's storage: the whole text set, then one line typed over, each followed by
// the colours reaching the document's blocks (layout and painting are the view's, not timed).
void BM_StorageColoursTheWholeFile(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PMCodeHiglightingStorage storage;
        state.ResumeTiming();
        storage.setPlainText(generatedFile());
        benchmark::DoNotOptimize(storage.blockCount());
    }
}
BENCHMARK(BM_StorageColoursTheWholeFile)->Unit(benchmark::kMillisecond);

void BM_StorageAfterOneLineEdit(benchmark::State& state) {
    PMCodeHiglightingStorage storage;
    storage.setPlainText(generatedFile());
    const auto [start, length] = middleLine(generatedFile());
    const QString original = generatedFile().mid(start, length);
    const QString edited = original + QStringLiteral(" // edited");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        QTextCursor cursor(&storage);
        cursor.setPosition(int(start));
        cursor.setPosition(int(start + (flip ? original.size() : edited.size())), QTextCursor::KeepAnchor);
        cursor.insertText(flip ? edited : original);
        benchmark::DoNotOptimize(storage.findBlock(int(start)).layout()->formats().size());
    }
}
BENCHMARK(BM_StorageAfterOneLineEdit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }
