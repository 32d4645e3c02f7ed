// Fuzzes SVG import end to end. The first byte picks how the input is used:
//  - as the file's bytes themselves;
//  - as a drawing built from the bytes: groups nested to any depth, many elements, long path
//    data in every command form, entities declared in the file's DTD (nested, external,
//    parameter), element and attribute prefixes, huge and non-finite numbers, style sheets,
//    `use` chains and cycles, gradient href chains and cycles, text with tspans (anchors,
//    kept spaces, weights, slants, the font shorthand, CDATA beside plain text, characters
//    of Latin-1 and beyond), switches and the conditions their children are chosen by, an
//    entity of up to 64 KB referenced again and again (in text and in values), start tags
//    with floods of attributes, single values of up to some megabytes (styles, transforms,
//    ids, path data, references) and transform lists of many items, and the whole laid many
//    times over into a large drawing.
// Both readers read it, and the fallback reader's shapes are drawn; what the SVG reader makes
// is converted on a scene canvas (what the fallback reader makes when the SVG reader refuses),
// and the result is inserted in one undoable step, undone and redone. When a byte after the
// drawing asks, the file is also opened as a canvas's whole scene. Must hold: the SVG reader
// makes the same layers (or the same refusal) whether it reads the XML on a second thread or
// not, every converted layer's bounds are finite, a refusal carries a reason, undo removes
// exactly what the insertion added, and a scene that took the file's layers announced them
// once.
#include "FuzzApp.h"
#include "FuzzBytes.h"

#include "canvas/KMPathView.h"
#include "document/JMSVGDocument.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/UndoManager.h"
#include "platform/svg/SVGReader.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using fuzzapp::require;
using fuzzbytes::Bytes;

QByteArray number(Bytes& in) {
    switch (in.below(12)) {
    case 0: return "1e309";
    case 1: return "NaN";
    case 2: return "1e300";
    case 3: return "-0";
    case 4: return ".5e-3";
    case 5: return "1e7";
    case 6: return QByteArray::number(double(std::int32_t(in.u64() & 0xffffffff)) / 7.0);
    default: return QByteArray::number(int(in.below(400)) - 50);
    }
}

QByteArray pathData(Bytes& in) {
    static const char commands[] = "MmLlHhVvCcSsQqTtAaZz";
    QByteArray d = "M" + number(in) + "," + number(in);
    const int n = int(in.below(in.byte() < 16 ? 4000 : 24));
    for (int i = 0; i < n && !in.empty(); ++i) {
        const char c = commands[in.below(sizeof commands - 1)];
        d += c;
        const int args = (c == 'A' || c == 'a') ? 7 : int(in.below(7));
        for (int k = 0; k < args; ++k) {
            d += in.below(3) == 0 ? "," : " ";
            d += (c == 'A' || c == 'a') && (k == 3 || k == 4) ? QByteArray(in.below(2) ? "1" : "0") : number(in);
        }
    }
    return d;
}

QByteArray attributeValue(Bytes& in) {
    switch (in.below(10)) {
    case 0: return "url(#g" + QByteArray::number(in.below(8)) + ")";
    case 1: return "#" + QByteArray::number(in.below(0x1000000), 16);
    case 2: return "rgb(" + number(in) + "," + number(in) + "%," + number(in) + ")";
    case 3: return "currentColor";
    case 4: return "&e" + QByteArray::number(in.below(4)) + ";";
    case 5: return "translate(" + number(in) + ") scale(" + number(in) + ") rotate(" + number(in) + " 1 2)";
    case 6: {
        static const char* const conditions[] = {"http://www.w3.org/TR/SVG11/feature#Shape",
                                                 "http://www.w3.org/TR/SVG11/feature#Animation", "", "en", "fr, en-GB",
                                                 "zz", "http://ns.example.com/Extensibility/1.0/"};
        return conditions[in.below(std::size(conditions))];
    }
    default: return number(in);
    }
}

QByteArray element(Bytes& in, int index) {
    static const char* const names[] = {"rect", "circle", "ellipse", "line", "polyline", "polygon", "path",
                                        "g", "use", "text", "linearGradient", "radialGradient", "stop",
                                        "svg", "symbol", "image", "style", "svg:rect", "defs", "switch",
                                        "foreignObject", "desc"};
    static const char* const attributes[] = {"x", "y", "width", "height", "r", "rx", "ry", "cx", "cy", "x1", "y1",
                                             "x2", "y2", "fill", "stroke", "stroke-width", "opacity", "transform",
                                             "stroke-dasharray", "viewBox", "gradientUnits", "offset", "stop-color",
                                             "font-size", "text-anchor", "class", "fx", "gradientTransform",
                                             "requiredFeatures", "requiredExtensions", "systemLanguage"};
    const char* name = names[in.below(sizeof names / sizeof names[0])];
    QByteArray e = QByteArray("<") + name + " id='g" + QByteArray::number(index % 8) + "'";
    const int count = int(in.below(6));
    for (int i = 0; i < count; ++i)
        e += QByteArray(" ") + attributes[in.below(sizeof attributes / sizeof attributes[0])] + "='" +
             attributeValue(in) + "'";
    if (QByteArray(name) == "path")
        e += " d='" + pathData(in) + "'";
    if (QByteArray(name) == "polyline" || QByteArray(name) == "polygon")
        e += " points='" + number(in) + "," + number(in) + " " + number(in) + " " + number(in) + "'";
    if (QByteArray(name) == "use" || QByteArray(name).endsWith("Gradient"))
        e += " href='#g" + QByteArray::number(in.below(8)) + "'";
    if (QByteArray(name) == "image")
        e += " href='file:///etc/passwd'";
    return e;
}

// A text of a few runs and chunks: anchors, kept or collapsed spaces, weights, slants and the
// font shorthand, runs moved by dy or placed anew by x.
QByteArray text(Bytes& in) {
    static const char* const anchors[] = {"start", "middle", "end"};
    static const char* const spaces[] = {"", " xml:space='preserve'", " xml:space='default'"};
    static const char* const looks[] = {"", " font-weight='bold'", " font-style='italic'", " style='font-style:oblique'",
                                        " style=\"font: italic bold 12px 'DejaVu Sans'\"", " style='font: caption'"};
    // Plain, spaced, kerned, CDATA beside plain text (one run), Latin-1 beyond ASCII, other
    // scripts, both in one run, and a character reference.
    static const char* const texts[] = {"Ab",  " Ab ", "  A\tb\n", "", "Tw AV", "A<![CDATA[ <b> ]]>b",
                                        "na\xc3\xafve \xc2\xa0", "\xce\xa9\xd0\x96", "a\xce\xa9" "b\xc3\xa9", "&#x3A9;&#233;x"};
    constexpr unsigned kTexts = std::size(texts);
    QByteArray t = "<text x='" + number(in) + "' y='" + number(in) + "' text-anchor='" + anchors[in.below(3)] + "'" +
                   spaces[in.below(3)] + looks[in.below(6)] + ">" + texts[in.below(kTexts)];
    const int runs = int(in.below(5));
    for (int i = 0; i < runs; ++i) {
        t += "<tspan";
        switch (in.below(4)) {
        case 0: t += " x='" + number(in) + "'"; break;
        case 1: t += " dy='" + number(in) + "'"; break;
        default: break;
        }
        t += QByteArray(looks[in.below(6)]) + spaces[in.below(3)] + ">" + texts[in.below(kTexts)] + "&amp;c</tspan>" +
             texts[in.below(kTexts)];
    }
    return t + "</text>";
}

// A value of `length` characters made of one piece over and over: a style, a transform list,
// path data, a point list, an id or a picture's data.
QByteArray longValue(Bytes& in, qsizetype length, QByteArray* name) {
    static const char* const names[] = {"style", "transform", "d", "points", "id", "href", "class", "x", "fill"};
    static const char* const pieces[] = {"fill:red;", "scale(1) ", " L1,1", "1,1 ", "i", "QUJD", "a ", "1 ", " "};
    const std::uint32_t pick = in.below(std::size(names));
    *name = names[pick];
    const QByteArray piece = pieces[pick];
    QByteArray value = pick == 2 ? QByteArray("M0,0") : QByteArray();
    value += piece.repeated(std::max<qsizetype>(1, length / piece.size()));
    return value;
}

// A start tag with `count` attributes, written as they come.
QByteArray floodOfAttributes(int count) {
    QByteArray e = "<rect width='1' height='1'";
    for (int i = 0; i < count; ++i)
        e += " a" + QByteArray::number(i) + "='" + QByteArray::number(i % 10) + "'";
    return e + "/>";
}

QByteArray generated(Bytes& in) {
    QByteArray out = "<?xml version='1.0'?>";
    // An entity of up to 64 KB that the body may reference again and again.
    bool big = false;
    switch (in.below(6)) {
    case 0: out += "<!DOCTYPE svg [<!ENTITY e0 'red'><!ENTITY e1 '&e0;&e0;'><!ENTITY e2 '&e1;&e1;&e1;'>]>"; break;
    case 4: {
        const int size = int(in.below(65536));
        out += "<!DOCTYPE svg [<!ENTITY big '" + QByteArray(size, 'x') + "'><!ENTITY twice '&big;&big;'>"
               "<!ENTITY ns_svg 'http://www.w3.org/2000/svg'>]>";
        big = true;
        break;
    }
    case 1: out += "<!DOCTYPE svg [<!ENTITY e0 SYSTEM 'file:///etc/passwd'>]>"; break;
    case 2: out += "<!DOCTYPE svg [<!ENTITY % p 'x'>]>"; break;
    case 3: out += "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>";
        break;
    default: break;
    }
    out += "<svg xmlns='http://www.w3.org/2000/svg' xmlns:svg='http://www.w3.org/2000/svg' width='" + number(in) +
           "' height='" + number(in) + "'" + (in.below(2) ? " viewBox='0 0 " + number(in) + " " + number(in) + "'" : "") +
           ">";
    // Style rules by class, element and id, before what they style or after it (the styles
    // already resolved then no longer hold).
    const int rules = int(in.below(8));
    const QByteArray sheet = rules < 2 ? "<style>.a{fill:red;stroke:" + attributeValue(in) +
                                             "} rect{opacity:0.5} #g1{stroke-width:3}</style>"
                                       : QByteArray();
    if (rules == 0)
        out += sheet;
    std::vector<QByteArray> open;
    const qsizetype bodyStart = out.size();
    const int n = int(in.below(in.byte() < 8 ? 60000 : 200));
    for (int i = 0; i < n && !in.empty(); ++i) {
        switch (in.below(9)) {
        case 6: // an entity referenced again and again, in text or in a value
            if (big) {
                const QByteArray references = QByteArray(in.below(2) ? "&big;" : "&twice;").repeated(1 + in.below(60000));
                out += in.below(2) ? "<text>" + references + "</text>" : "<rect width='1' height='1' class='" + references + "'/>";
            }
            break;
        case 7: // a flood of attributes: around the cap, or far past it
            out += floodOfAttributes(in.below(4) == 0 ? int(in.below(200000)) : 250 + int(in.below(12)));
            break;
        case 8: { // one long value
            QByteArray name;
            const qsizetype length = in.below(4) == 0 ? qsizetype(in.below(1 << 22)) : qsizetype(60000 + in.below(12000));
            const QByteArray value = longValue(in, length, &name);
            out += QByteArray("<path") + (name == "id" ? "" : " id='long'") + (name == "d" ? "" : " d='M0,0 L1,1'") + " " +
                   name + "='" + value + "'/>";
            if (in.below(2))
                out += QByteArray("<use href='#long'/>").repeated(1 + in.below(2000));
            break;
        }
        case 0: // deeper
            if (open.size() < 300) {
                const QByteArray e = element(in, i);
                out += e + ">";
                open.push_back(e.mid(1, e.indexOf(' ') - 1));
            }
            break;
        case 1:
            if (!open.empty()) {
                out += "</" + open.back() + ">";
                open.pop_back();
            }
            break;
        case 2:
            out += text(in);
            break;
        default:
            out += element(in, i) + "/>";
            break;
        }
    }
    if (rules == 1)
        out += sheet;
    while (!open.empty()) {
        out += "</" + open.back() + ">";
        open.pop_back();
    }
    // A large set: the body laid again and again (ids, uses and gradients repeated with it),
    // so that a small input makes a drawing of some hundred kilobytes, read as large files
    // are (the layers made while the XML is read, their maker waiting in naps). Asked for by
    // a byte after the body, so that an input that ends with its body keeps its meaning.
    if (in.below(2) == 1) {
        constexpr qsizetype kLargeDrawing = 128 * 1024;
        const QByteArray body = out.mid(bodyStart);
        out += body.repeated(kLargeDrawing / std::max<qsizetype>(body.size(), 1));
    }
    return out + "</svg>";
}

// A read's outcome written out whole: equal texts are equal trees.
QByteArray described(const svg::ReadResult& r) {
    if (!r.ok())
        return "refused: " + r.error.toUtf8();
    ns::Error error;
    return ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(r.root), &error);
}

// The fallback reader's shapes drawn, as its document draws them, into a small picture.
void drawFallback(const JMSVGDocument& document) {
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    document.drawInCurrentContext(painter);
}

// The file opened as the whole scene of a new canvas: the layers it takes are announced, once.
void importAsScene(const QByteArray& bytes) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("scene.svg"));
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            "the drawing is written");
    file.close();
    auto scene = KMPathView::make({0, 0, 400, 300});
    int announced = 0;
    auto watch = scene->observe(QStringLiteral("pathContainers"), ns::ObservingOptionNew,
                                [&](const QString&, ns::Object*, const ns::Change&) { ++announced; });
    scene->importSVGPath(path);
    // Empty groups among the layers are dropped as the layers take their place, so an
    // announced scene may end empty; one that holds layers was announced.
    require(announced <= 1 && (announced == 1 || scene->roots().empty()), "a scene that took layers announced them once");
}

void importBytes(const QByteArray& bytes) {
    auto canvas = KMPathView::make({0, 0, 400, 300});
    std::vector<std::shared_ptr<PMPathGroup>> layers;
    QString why;
    const std::shared_ptr<JMSVGDocument> fallback = JMSVGDocument::documentWithData(bytes, &why);
    if (fallback)
        drawFallback(*fallback);
    // Made while the XML is read on another thread, the layers are those made from the
    // whole tree.
    const svg::ReadResult read = svg::SVGReader::readData(bytes, svg::SVGReader::defaultLimits(), svg::ReadAhead::Always);
    require(described(read) ==
                described(svg::SVGReader::readData(bytes, svg::SVGReader::defaultLimits(), svg::ReadAhead::Never)),
            "read ahead or not, the same layers");
    if (read.ok()) {
        require(std::isfinite(read.root->bounds().size.width) && std::isfinite(read.root->bounds().size.height),
              "root size finite");
        layers = canvas->pathContainersFromSVGImage(*read.root);
    } else {
        require(!read.error.isEmpty(), "a refusal has a reason");
        if (fallback)
            layers = canvas->pathContainersFromLayers(fallback->layers());
    }
    std::vector<std::shared_ptr<PMPathGroup>> work(layers.begin(), layers.end());
    while (!work.empty()) {
        const std::shared_ptr<PMPathGroup> layer = work.back();
        work.pop_back();
        const cg::Rect b = layer->bezierPathBounds();
        require(cg::rectIsNull(b) || cg::rectIsFinite(b), "converted bounds finite");
        work.insert(work.end(), layer->children().begin(), layer->children().end());
    }
    if (layers.empty() || !canvas->canNestLayers(layers, nullptr))
        return;
    for (const auto& layer : layers)
        canvas->validateNameForPathGroup(*layer);
    canvas->setupInitialStateForPathContainers(layers);
    canvas->addPathContainerss(layers);
    fuzzapp::loop().endOfEvent();
    require(canvas->roots().size() == layers.size(), "inserted");
    canvas->undoManager()->undo();
    require(canvas->roots().empty(), "undo removes the insertion");
    canvas->undoManager()->redo();
    require(canvas->roots().size() == layers.size(), "redo inserts again");
}

} // namespace

FUZZAPP_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    QByteArray bytes;
    if (in.byte() % 2 == 0) {
        if (size > 1)
            bytes = QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    } else {
        bytes = generated(in);
    }
    importBytes(bytes);
    // Asked for by a byte after the drawing, so that an input that ends there keeps its meaning.
    if (in.below(4) == 3)
        importAsScene(bytes);
    fuzzapp::loop().advance(2.0);
    return 0;
}
