#include "Platform/Core/UserDefaults.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/Sandbox.h"

namespace pf {

UserDefaults& UserDefaults::standard() {
    static UserDefaults* d = new UserDefaults();
    return *d;
}

UserDefaults::UserDefaults() = default;

std::string UserDefaults::filePath() const {
    return joinPath(Sandbox::preferencesPath(), Sandbox::bundleIdentifier() + ".plist");
}

std::string UserDefaults::lastGoodCopyPath() const {
    return filePath() + ".lastgood";
}

bool UserDefaults::recoveredFromDamage() const {
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_recovered;
}

void UserDefaults::loadLocked() const {
    if (m_loaded)
        return;
    m_loaded = true;
    m_values.clear();
    const std::string path = filePath();
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return; // a first start
    std::string problem;
    const auto text = readFileText(path, kMaxFileBytes, &problem);
    const std::string reason = text ? "not a property list of settings" : problem;
    if (text)
        if (auto v = PropertyList::fromXml(*text); v && v->isDict()) {
            m_values = v->asDict();
            m_diskIsGood = true;
            return;
        }
    recoverLocked(path, text, std::filesystem::is_directory(path, ec) ? "it is a folder" : reason);
}

// The year of birth, Child Mode and the rest must not all go with one damaged file: the last good copy
// gives the values of the save before, and what still reads whole in the damaged file is newer.
void UserDefaults::recoverLocked(const std::string& path, const std::optional<std::string>& text,
                                 const std::string& reason) const {
    bool fromCopy = false, fromFile = false;
    if (const auto copy = PropertyList::readFile(lastGoodCopyPath(), kMaxFileBytes); copy && copy->isDict()) {
        m_values = copy->asDict();
        fromCopy = !m_values.empty();
    }
    if (text)
        for (auto& [key, value] : PropertyList::salvageDictionary(*text)) {
            m_values[key] = std::move(value);
            fromFile = true;
        }
    m_recovered = true;
    m_dirty = !m_values.empty(); // the next save puts the recovered store in place
    // Only what was kept is named: a store without a last good copy, or with nothing left whole, says so.
    const std::string kept = std::to_string(m_values.size()) + " settings kept from ";
    setAsideLocked(path, reason,
                   fromFile && fromCopy ? kept + "it and its last good copy"
                   : fromFile           ? kept + "it"
                   : fromCopy           ? kept + "its last good copy"
                                        : std::string("every setting starts afresh"));
}

// The damaged store is kept for a look and moved out of the way so that the next save succeeds and the
// next start does not meet it again.
void UserDefaults::setAsideLocked(const std::string& path, const std::string& reason,
                                  const std::string& outcome) const {
    const std::string folder = joinPath(Sandbox::preferencesPath(), "Unreadable");
    const std::string stem = std::to_string(static_cast<long long>(Date::now().timeIntervalSince1970()));
    std::string target = joinPath(folder, stem + "-" + lastPathComponent(path));
    for (int n = 2; fileExists(target); ++n)
        target = joinPath(folder, stem + "-" + std::to_string(n) + "-" + lastPathComponent(path));
    std::error_code ec;
    if (createDirectories(folder))
        std::filesystem::rename(path, target, ec);
    else
        ec = std::error_code(errno, std::generic_category());
    if (ec)
        Log::error("the preferences " + path + " cannot be read (" + reason + ") and cannot be set aside (" +
                   ec.message() + "); " + outcome);
    else
        Log::warning("the preferences " + path + " cannot be read (" + reason + "); set aside as " + target + ", " +
                     outcome);
}

// A hard link, so the store being replaced stays whole as the copy and there is no moment without either.
void UserDefaults::keepLastGoodCopyLocked() const {
    if (!m_diskIsGood)
        return;
    const std::string copy = lastGoodCopyPath(), staging = copy + ".new";
    ::unlink(staging.c_str());
    if (::link(filePath().c_str(), staging.c_str()) != 0 || ::rename(staging.c_str(), copy.c_str()) != 0)
        ::unlink(staging.c_str());
}

std::optional<Plist> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    loadLocked();
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v || !v->isString())
        return std::nullopt;
    return v->asString();
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v)
        return 0;
    if (v->isString()) {
        // The number at the text's start, as a reader of "12 apples" takes it.
        std::size_t used = 0;
        return integerFromText<std::int64_t>(v->asString(), &used).value_or(0);
    }
    return v->asInteger();
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v)
        return 0;
    if (v->isString()) {
        std::size_t used = 0;
        return doubleFromText(v->asString(), &used).value_or(0);
    }
    return v->asReal();
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v)
        return false;
    if (v->isString()) {
        const std::string s = v->asString();
        if (s == "YES" || s == "yes" || s == "true" || s == "TRUE" || s == "Y" || s == "y")
            return true;
        std::size_t used = 0;
        return integerFromText<long long>(s, &used).value_or(0) != 0;
    }
    return v->asBool();
}

std::optional<Date> UserDefaults::dateForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v || !v->isDate())
        return std::nullopt;
    return v->asDate();
}

std::optional<PlistArray> UserDefaults::arrayForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v || !v->isArray())
        return std::nullopt;
    return v->asArray();
}

std::optional<PlistDict> UserDefaults::dictionaryForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v || !v->isDict())
        return std::nullopt;
    return v->asDict();
}

void UserDefaults::setObject(const std::string& key, const Plist& value) {
    // The store is one dictionary: a value may nest one level less than a whole property list.
    if (PropertyList::depthOf(value) + 1 > PropertyList::kMaxDepth) {
        Log::warning("the setting \"" + key + "\" is refused: it nests deeper than " +
                     std::to_string(PropertyList::kMaxDepth - 1) + " levels");
        return;
    }
    // The store is XML: a text it cannot carry would leave the whole file unreadable at the next start.
    auto why = PropertyList::unwritableText(Plist(key));
    if (!why)
        why = PropertyList::unwritableText(value);
    if (why) {
        Log::warning("the setting \"" + key + "\" is refused: it has " + *why);
        return;
    }
    std::lock_guard lock(m_mutex);
    loadLocked();
    // Setting what is already there changes nothing to save: a launch sets many keys to the values
    // they have, and each save is a whole-file write with a sync.
    if (value.isNull()) {
        if (m_values.erase(key))
            m_dirty = true;
        return;
    }
    auto it = m_values.find(key);
    if (it != m_values.end() && it->second == value)
        return;
    m_values[key] = value;
    m_dirty = true;
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (m_values.erase(key))
        m_dirty = true;
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (!m_dirty && fileExists(filePath()))
        return true;
    keepLastGoodCopyLocked();
    if (!PropertyList::writeFile(filePath(), Plist(m_values), Durability::Synced, kMaxFileBytes)) {
        // Said once until a save succeeds again, as the app saves often.
        if (!m_saveFailed)
            Log::error("cannot save the preferences " + filePath() + ": " + std::strerror(errno));
        m_saveFailed = true;
        return false;
    }
    m_saveFailed = false;
    m_dirty = false;
    m_diskIsGood = true;
    return true;
}

void UserDefaults::reload() {
    std::lock_guard lock(m_mutex);
    m_loaded = false;
    m_dirty = false;
    m_recovered = false;
    m_diskIsGood = false;
    m_values.clear();
}

} // namespace pf
