// Declaration stubs of the Swift standard library names, and of the names only the Swift
// overlays of the frameworks have, that generated Swift code uses without declaring them,
// for the plain-name check only (the Objective-C stubs beside this folder give the names the
// frameworks share with Objective-C). Add a name here when the generator starts to write it.

// ---- Standard library ----
struct Int {}
struct Int32 {}
struct Int64 {}
struct UInt {}
struct UInt8 {}
struct UInt32 {}
struct UInt64 {}
struct Double {}
struct Float {}
struct Bool {}
struct String {}
struct Character {}
struct Array {}
struct Dictionary {}
struct Set {}
enum Optional {}
typealias Any = Any
typealias AnyObject = AnyObject
typealias Void = Void
func min() {}
func max() {}
func abs() {}
func print() {}
func stride() {}
func zip() {}
func type() {}
func fatalError() {}

// ---- Core Graphics, as Swift names it ----
class CGMutablePath {}

#if os(OSX)
// ---- Foundation and AppKit, as Swift names them ----
struct AffineTransform {}
extension NSBezierPath {
    func element() {}
}
extension NSImage {
    func cgImage() {}
}
#endif
