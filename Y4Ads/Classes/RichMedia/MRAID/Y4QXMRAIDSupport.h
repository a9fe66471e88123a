#pragma once
// Small helpers shared by the MRAID view, its screens and the in-app browser: the system version
// test, URL escapes, the fingerprint bar and the close picture. Main thread (the views), any
// thread (the texts).
#include <memory>
#include <string>

#include "Platform/Graphics/Geometry.h"

namespace pf {
class Image;
class View;
} // namespace pf

namespace y4qx {

// The device's system version compared with a dotted version, component by component as numbers.
bool systemVersionBelow(const std::string& version);
// Percent escapes removed (UTF-8); malformed escapes stay as written.
std::string removingPercentEncoding(const std::string& text);
// Escapes what may not stand in a URL (spaces, quotes, non-ASCII...), keeping its delimiters and
// existing escapes.
std::string addingPercentEscapes(const std::string& text);
std::string urlScheme(const std::string& url); // lower case; "" when there is none
std::string urlHost(const std::string& url);   // lower case; "" when there is none
// The 1 pt high black bar of an ad's fingerprint: white 3 x 1 cells for the index bits at a 4 pt pitch
// from the right edge and, for a non-zero type, for the type bits from the left edge, each bit that
// is set dotted black. At z-position 500, so it draws above its later siblings. Nothing for an index of 0.
std::shared_ptr<pf::View> fingerprintBar(double width, double y, int index, int type);
// A white cross on a black rounded square, 100 x 100 pixels.
std::shared_ptr<pf::Image> closeButtonImage();

} // namespace y4qx
