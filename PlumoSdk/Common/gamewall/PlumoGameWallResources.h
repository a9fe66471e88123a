#pragma once
// What the game wall's views share: images of the host's "PlumoGWResources.bundle", the wall font
// (the host's Info.plist "PlumoGameWallFont", else the bold system font) and the wall's texts (the
// default string table of the process-wide wall bundle, the English text as key and fallback).
// Main thread.
#include <memory>
#include <string>

class PlumoResourceBundle;

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Geometry.h"

namespace pf {
class Image;
}

class PlumoGameWallResources {
public:
    static constexpr const char* kBundle = "PlumoGWResources.bundle";
    // path: "/gamewall/<name>.png"; none when the host ships no such image.
    static std::shared_ptr<pf::Image> image(const std::string& path, bool skipRetinaCheck = false);
    // As image, but for the buttons a wall cannot do without (the video cell's reload button, the
    // watched banner's Download button) a plain drawn one when the host ships none.
    static std::shared_ptr<pf::Image> buttonImage(const std::string& path, bool skipRetinaCheck = false);
    static pf::Font font(double size);
    // The host's wall font, else the platform's default (regular) font, at the size.
    static pf::Font fontOrDefault(double size);
    static std::string text(const std::string& key);
    // The process-wide bundle the wall's texts come from. The first wall screen or in-app banner makes
    // it from its bundle name; a text asked for before either makes it from kBundle. None while the
    // host's bundle holds no such folder (a text is then its key).
    static void createBundleIfNeeded(const std::string& name);
    static std::shared_ptr<const PlumoResourceBundle> bundle();
    static void resetBundleForTests();
    // The main bundle's first preferred localisation: the language the app itself runs in, which the
    // layouts that differ by language follow (not the user's first language, which the app may lack).
    static std::string currentLocalization();
    // currentLocalization() begins with the prefix ("en", "ar").
    static bool languageBeginsWith(const std::string& prefix);
    // A popup's cover: the wall is a portrait screen, the shorter side across, the longer down,
    // in whole points.
    static pf::Rect popupCoverFrame();
    // The popups' OK button: as wide and high as its text in the font needs with margins of 4p and p
    // (p: 24 on the iPad, 12 on a phone), at least the blank button image's size, in whole points.
    static pf::Size okButtonSize(const std::string& text, const pf::Font& font,
                                 const std::shared_ptr<pf::Image>& blank);
    // Stretches the middle of an image only: caps of half its sides less one point.
    static pf::EdgeInsets halfCaps(const std::shared_ptr<pf::Image>& image);
};
