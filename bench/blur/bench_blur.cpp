// Blur filters on a layer, one frame each: a 640 × 480 frame with each filter alone, and a
// small frame whose layer has a narrow blur before a very wide one, so that the narrow blur
// runs over the wide one's margin (hundreds of pixels around a 64 × 48 frame).
#include "../ModelBenchMain.h"
#include "platform/ca/Filter.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/render/Renderer.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace {

ns::Value blurFilter(const QString& type, const QString& input, double value)
{
    auto filter = ca::Filter::filterWithType(type);
    filter->setValueForKey(value, input);
    return filter;
}

struct Case {
    const char* label;
    int width, height;
    std::vector<std::tuple<QString, QString, double>> filters;
};

const Case kCases[] = {
    {"gaussian 10", 640, 480, {{"gaussianBlur", "inputRadius", 10}}},
    {"motion 20", 640, 480, {{"motionBlur", "inputRadius", 20}}},
    {"zoom 20", 640, 480, {{"zoomBlur", "inputAmount", 20}}},
    {"motion 20 then 500", 64, 48, {{"motionBlur", "inputRadius", 20}, {"motionBlur", "inputRadius", 500}}},
    {"gaussian 10 then motion 500", 64, 48, {{"gaussianBlur", "inputRadius", 10}, {"motionBlur", "inputRadius", 500}}},
    {"zoom 20 then gaussian 500", 64, 48, {{"zoomBlur", "inputAmount", 20}, {"gaussianBlur", "inputRadius", 500}}},
};

void BM_BlurFrame(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    auto root = ca::Layer::layer();
    root->setBounds({{0, 0}, {double(c.width), double(c.height)}});
    root->setPosition({c.width / 2.0, c.height / 2.0});
    auto layer = ca::GradientLayer::layer();
    layer->setBounds({{0, 0}, {c.width * 0.6, c.height * 0.6}});
    layer->setPosition({c.width / 2.0, c.height / 2.0});
    layer->setColors({cg::Color(1, 0, 0, 1), cg::Color(0, 0, 1, 1)});
    ns::Array filters;
    for (const auto& [type, input, value] : c.filters) {
        filters.push_back(blurFilter(type, input, value));
    }
    layer->setFilters(filters);
    root->addSublayer(layer);
    ca::Renderer renderer;
    for (auto _ : state) {
        QImage frame = renderer.render(*root, 0, 1, QSize(c.width, c.height));
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel(c.label);
}
BENCHMARK(BM_BlurFrame)->DenseRange(0, int(std::size(kCases)) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    return runModelBenchmarks(argc, argv, loop);
}
