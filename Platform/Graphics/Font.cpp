/*
 * Turns font names into faces through fontconfig and gives each face at a size its Pango
 * description and metrics. A named lookup takes the registry lock, registers the bundle's fonts if
 * the bundle changed, then answers from the face cache or searches the installed fonts, with the
 * system family as last resort. The two system faces bypass all of that. Pango objects are kept
 * per thread; registering a folder bumps a shared generation number, and each thread refreshes its
 * font map when it next asks for its context or scratch layout.
 */
#include "Platform/Graphics/Font.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/PangoSupport.h"

namespace pf {

namespace {

// Fixed families rather than fontconfig's "sans-serif", so text measures the same wherever the
// project's font packages are installed; the second family covers Chinese, Japanese and Korean.
constexpr const char* kSystemFamily = "DejaVu Sans";
// A family list in Pango's comma-separated form, tried in order for characters the earlier family
// lacks.
constexpr const char* kFallbackFamilies = "DejaVu Sans,WenQuanYi Micro Hei";
// Sizes are clamped to this range, so zero or a negative size becomes 1. The top still fits
// Pango's integer units: 4096 * 1024 = 4194304.
constexpr double kMinSize = 1, kMaxSize = 4096;

// Bumped whenever fonts are registered; each thread's font map catches up on its next use.
std::atomic<unsigned> g_fontGeneration{0};

// Not recursive: the functions ending in Locked expect it held, and calling resolveFace or a
// public lookup while holding it would deadlock.
std::mutex g_registryMutex; // guards the fontconfig configuration changes and the tables below
std::set<std::string> g_registeredDirs;
std::string g_checkedBundle;
// Keyed by the name as asked for, so two spellings of one face get separate entries. Fallback
// results are kept too.
std::map<std::string, std::shared_ptr<const FontFace>> g_faceCache;

// One thread's Pango objects, which must not be used from several threads at once. It owns one
// reference to each and is not copyable, since a copy would release them twice.
struct ThreadPango {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    PangoLayout* scratch = nullptr;
    unsigned generation = 0;

    ThreadPango() {
        map = pango_cairo_font_map_new();
        context = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        // Unhinted outlines and metrics: measurements scale linearly with the size and do not
        // depend on the canvas a text is later drawn into.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        // The context takes its own copy of the options, so they can be destroyed right after.
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        // Keeps fractional glyph positions; rounding them would break the linear scaling of widths
        // that unhinted metrics give.
        pango_context_set_round_glyph_positions(context, FALSE);
        // A fixed language keeps font choice from following the process locale.
        pango_context_set_language(context, pango_language_from_string("en"));
        scratch = pango_layout_new(context);
        generation = g_fontGeneration.load();
    }
    ~ThreadPango() {
        g_object_unref(scratch);
        g_object_unref(context);
        g_object_unref(map);
    }
    ThreadPango(const ThreadPango&) = delete;
    ThreadPango& operator=(const ThreadPango&) = delete;
};

// Created on the thread's first call and brought up to date on later ones. The generation is read
// once and stored after the refresh, so a registration arriving meanwhile still differs at the
// next call and triggers another refresh.
ThreadPango& threadPango() {
    thread_local ThreadPango t;
    const unsigned generation = g_fontGeneration.load();
    if (t.generation != generation) {
        // Only a fontconfig-backed map has this call; it makes the map drop what it cached from
        // the old configuration.
        if (PANGO_IS_FC_FONT_MAP(t.map))
            pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(t.map));
        pango_context_changed(t.context);
        // The scratch layout caches its own line layout, so it must be told separately that its
        // context changed.
        pango_layout_context_changed(t.scratch);
        t.generation = generation;
    }
    return t;
}

std::shared_ptr<const FontFace> makeFace(std::string name, std::string family, int weight, bool italic) {
    auto face = std::make_shared<FontFace>();
    face->name = std::move(name);
    // Built before family is moved from below. A family "Foo" becomes "Foo,DejaVu Sans,WenQuanYi
    // Micro Hei"; the system family already heads the list and is not repeated.
    face->families = family == kSystemFamily ? kFallbackFamilies : family + "," + kFallbackFamilies;
    face->family = std::move(family);
    face->weight = weight;
    face->italic = italic;
    return face;
}

const std::shared_ptr<const FontFace>& systemFace() {
    static const auto face = makeFace("System", kSystemFamily, PANGO_WEIGHT_NORMAL, false);
    return face;
}

const std::shared_ptr<const FontFace>& boldSystemFace() {
    static const auto face = makeFace("System-Bold", kSystemFamily, PANGO_WEIGHT_BOLD, false);
    return face;
}

struct FcMatch {
    std::string family;
    int weight = PANGO_WEIGHT_NORMAL;
    bool italic = false;
};

// Looks the name up as a PostScript name, a full name, then a family name (fontconfig compares
// families ignoring case and blanks, so "DejaVuSans" finds "DejaVu Sans").
std::optional<FcMatch> findInstalled(const std::string& name) {
    // The first property with a usable match wins; later ones are not tried.
    for (const char* property : {FC_POSTSCRIPT_NAME, FC_FULLNAME, FC_FAMILY}) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str()));
        // Listed fonts carry only the properties named here, so whatever the loop reads must be in
        // this set.
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        std::optional<FcMatch> best;
        int bestDistance = 0;
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
                continue;
            FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
            // A family name picks its regular upright face when it has one.
            const int distance = std::abs(weight - FC_WEIGHT_REGULAR) + (slant != FC_SLANT_ROMAN ? 1000 : 0);
            // Regular is 80 and bold 200 in fontconfig, so an upright bold scores 120 and a
            // regular italic 1000: upright wins. On a tie the first one listed stays.
            if (!best || distance < bestDistance) {
                // The family text belongs to the font set and is copied before the set is
                // destroyed. Weights move to the OpenType scale Pango uses: 80 becomes 400, 200
                // becomes 700.
                best =
                    FcMatch{reinterpret_cast<const char*>(family), FcWeightToOpenType(weight), slant != FC_SLANT_ROMAN};
                bestDistance = distance;
            }
        }
        if (set)
            FcFontSetDestroy(set);
        if (best)
            return best;
    }
    return std::nullopt;
}

std::string lowercase(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for negative values, which UTF-8
    // bytes can be in a signed char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Weight and slant asked for by a style suffix such as "Light", "BoldItalic" or "Medium".
void parseStyle(const std::string& style, int& weight, bool& italic) {
    const std::string s = lowercase(style);
    // Searched in order as substrings, so compound words must come before the words inside them:
    // "semibold" would otherwise match "bold". With no match the caller's weight stays.
    static const std::pair<const char*, int> kWeights[] = {
        {"ultralight", PANGO_WEIGHT_ULTRALIGHT},
        {"extralight", PANGO_WEIGHT_ULTRALIGHT},
        {"thin", PANGO_WEIGHT_THIN},
        {"light", PANGO_WEIGHT_LIGHT},
        {"medium", PANGO_WEIGHT_MEDIUM},
        {"semibold", PANGO_WEIGHT_SEMIBOLD},
        {"demibold", PANGO_WEIGHT_SEMIBOLD},
        {"extrabold", PANGO_WEIGHT_ULTRABOLD},
        {"ultrabold", PANGO_WEIGHT_ULTRABOLD},
        {"bold", PANGO_WEIGHT_BOLD},
        {"heavy", PANGO_WEIGHT_HEAVY},
        {"black", PANGO_WEIGHT_HEAVY},
    };
    for (const auto& [word, w] : kWeights)
        if (s.find(word) != std::string::npos) {
            weight = w;
            break;
        }
    italic = s.find("italic") != std::string::npos || s.find("oblique") != std::string::npos;
}

// Registers the bundle's fonts when the bundle changed since the last look. Caller holds the lock.
void registerBundleFontsLocked();

// Returns true when the folder is usable, including when it was registered before. A failed folder
// is not recorded, so a later call tries again. Caller holds the lock.
bool registerDirectoryLocked(const std::string& path) {
    if (!isDirectory(path))
        return false;
    if (g_registeredDirs.count(path))
        return true;
    if (!FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) {
        Log::warning("Font: cannot register fonts in " + path);
        return false;
    }
    g_registeredDirs.insert(path);
    // Names that fell back earlier may now have a real face, so they must be looked up again. Font
    // objects already handed out keep their old face.
    g_faceCache.clear();
    // Bumped after fontconfig has the fonts, so a thread that sees the new number also finds them.
    ++g_fontGeneration;
    return true;
}

void registerBundleFontsLocked() {
    const std::string bundle = Sandbox::bundlePath();
    if (bundle == g_checkedBundle)
        return;
    // Recorded before the folder is checked: a bundle without fonts, or whose registration failed,
    // is not looked at again until the path changes.
    g_checkedBundle = bundle;
    const std::string fonts = joinPath(bundle, "Fonts");
    if (isDirectory(fonts))
        registerDirectoryLocked(fonts);
}

// Never returns null. Bundle registration comes before the cache lookup because it may clear the
// cache.
std::shared_ptr<const FontFace> resolveFace(const std::string& name) {
    std::lock_guard lock(g_registryMutex);
    registerBundleFontsLocked();
    if (auto it = g_faceCache.find(name); it != g_faceCache.end())
        return it->second;
    std::shared_ptr<const FontFace> face;
    if (auto match = findInstalled(name)) {
        face = makeFace(name, match->family, match->weight, match->italic);
    } else {
        // "Family-Style": the family if installed, else the system family, in the style's weight.
        const auto dash = name.rfind('-');
        // With "HelveticaNeue-Light" not installed, base is "HelveticaNeue" and the style gives
        // weight 300; if that family is missing too, the face is DejaVu Sans at 300, still under
        // the requested name.
        const std::string base = dash == std::string::npos ? name : name.substr(0, dash);
        int weight = PANGO_WEIGHT_NORMAL;
        bool italic = false;
        if (dash != std::string::npos)
            parseStyle(name.substr(dash + 1), weight, italic);
        // Without a dash, base equals name, and that search has just failed.
        const auto family = dash != std::string::npos ? findInstalled(base) : std::nullopt;
        face = makeFace(name, family ? family->family : kSystemFamily, weight, italic);
    }
    g_faceCache[name] = face;
    return face;
}

} // namespace

// ---- Font::Impl ----------------------------------------------------------------------------

Font::Impl::Impl(std::shared_ptr<const FontFace> f, double s)
    : face(std::move(f)), size(std::clamp(s, kMinSize, kMaxSize)), description(pango_font_description_new()) {
    pango_font_description_set_family(description, face->families.c_str());
    pango_font_description_set_weight(description, PangoWeight(face->weight));
    pango_font_description_set_style(description, face->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Absolute size: one point of font size is one point of canvas space.
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
}

Font::Impl::~Impl() {
    pango_font_description_free(description);
}

// Computed once per Impl by whichever thread asks first, using that thread's context; fonts
// registered later do not change it. Pango gives the descent as a positive number, so it is
// negated: ascent 16384 and descent 4096 become 16, -4 and a line height of 20.
const Font::Impl::Metrics& Font::Impl::metrics() const {
    std::call_once(m_metricsOnce, [this] {
        PangoFontMetrics* m =
            pango_context_get_metrics(detail::pangoContext(), description, pango_language_from_string("en"));
        m_metrics.ascender = double(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
        m_metrics.descender = -double(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
        m_metrics.lineHeight = m_metrics.ascender - m_metrics.descender;
        pango_font_metrics_unref(m);
    });
    return m_metrics;
}

namespace detail {

// Both pointers stay owned by the calling thread: do not unref them or pass them to another
// thread. The scratch layout is shared by its users on that thread, so settings one leaves behind
// reach the next.
PangoContext* pangoContext() {
    return threadPango().context;
}
PangoLayout* scratchLayout() {
    return threadPango().scratch;
}

} // namespace detail

// ---- Font ----------------------------------------------------------------------------------

Font::Font() : Font(systemFont(17)) {}

Font Font::systemFont(double size) {
    return Font(std::make_shared<const Impl>(systemFace(), size));
}

Font Font::boldSystemFont(double size) {
    return Font(std::make_shared<const Impl>(boldSystemFace(), size));
}

Font Font::named(const std::string& name, double size) {
    if (name.empty())
        return systemFont(size);
    return Font(std::make_shared<const Impl>(resolveFace(name), size));
}

// Stricter than named(): the style suffix is not split off, so a name that works only through its
// base family gives false.
bool Font::isAvailable(const std::string& name) {
    if (name.empty())
        return false;
    std::lock_guard lock(g_registryMutex);
    registerBundleFontsLocked();
    return findInstalled(name).has_value();
}

bool Font::registerFontsInDirectory(const std::string& path) {
    std::lock_guard lock(g_registryMutex);
    return registerDirectoryLocked(path);
}

std::vector<std::string> Font::familyNames() {
    std::lock_guard lock(g_registryMutex);
    registerBundleFontsLocked();
    // The set removes duplicates, as each style of a family may be listed, and sorts the result.
    std::set<std::string> names;
    // An empty pattern matches every font.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
            names.insert(reinterpret_cast<const char*>(family));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return {names.begin(), names.end()};
}

const std::string& Font::name() const {
    return m_impl->face->name;
}
const std::string& Font::familyName() const {
    return m_impl->face->family;
}
double Font::pointSize() const {
    return m_impl->size;
}
bool Font::isBold() const {
    // Semibold (600) and up count as bold; medium (500) does not.
    return m_impl->face->weight >= PANGO_WEIGHT_SEMIBOLD;
}
bool Font::isItalic() const {
    return m_impl->face->italic;
}

Font Font::withSize(double size) const {
    // Compares the clamped size, so asking a 4096-point font for 5000 returns the same Impl with
    // its cached metrics.
    if (std::clamp(size, kMinSize, kMaxSize) == m_impl->size)
        return *this;
    return Font(std::make_shared<const Impl>(m_impl->face, size));
}

double Font::ascender() const {
    return m_impl->metrics().ascender;
}
double Font::descender() const {
    return m_impl->metrics().descender;
}
double Font::lineHeight() const {
    return m_impl->metrics().lineHeight;
}

bool Font::operator==(const Font& other) const {
    // Fonts sharing an Impl are equal at once; otherwise the requested name counts too, so
    // "DejaVuSans" and "DejaVu Sans" differ even when they resolve to the same family.
    return m_impl == other.m_impl ||
           (m_impl->face->name == other.m_impl->face->name && m_impl->face->family == other.m_impl->face->family &&
            m_impl->face->weight == other.m_impl->face->weight && m_impl->face->italic == other.m_impl->face->italic &&
            m_impl->size == other.m_impl->size);
}

} // namespace pf
