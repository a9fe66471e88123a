#pragma once
// The user-defaults store: typed values by key, kept in memory and saved as an XML property
// list under Library/Preferences/<bundle id>.plist. Thread-safe. Each save keeps the store it replaces as
// the last good copy ("<bundle id>.plist.lastgood"). A store that cannot be read is set aside
// (Library/Preferences/Unreadable) and keeps what it can: the last good copy, overlaid with every entry
// of the damaged file that still reads whole; both, and a save that fails, are logged once. A value
// nesting deeper than the property-list format allows is refused and logged, so a save always reads back.
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Core/PropertyList.h"

namespace pf {

class UserDefaults {
public:
    static UserDefaults& standard();

    std::optional<Plist> objectForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const; // strings only
    std::int64_t integerForKey(const std::string& key) const;              // 0 when absent
    double doubleForKey(const std::string& key) const;                     // 0 when absent
    bool boolForKey(const std::string& key) const;                         // numbers != 0, "YES"/"true"/non-zero text
    std::optional<Date> dateForKey(const std::string& key) const;
    std::optional<PlistArray> arrayForKey(const std::string& key) const;
    std::optional<PlistDict> dictionaryForKey(const std::string& key) const;

    void setObject(const std::string& key, const Plist& value);
    void setString(const std::string& key, const std::string& v) { setObject(key, Plist(v)); }
    void setInteger(const std::string& key, std::int64_t v) { setObject(key, Plist(static_cast<long long>(v))); }
    void setDouble(const std::string& key, double v) { setObject(key, Plist(v)); }
    void setBool(const std::string& key, bool v) { setObject(key, Plist(v)); }
    void removeObjectForKey(const std::string& key);
    bool synchronize(); // writes the store when changed; answers whether it is on disk

    // The most a store's file may hold: settings are kilobytes; a larger file is unreadable.
    static constexpr std::size_t kMaxFileBytes = 8u * 1024 * 1024;

    std::string filePath() const;
    std::string lastGoodCopyPath() const;
    // True when the store found at start could not be read whole, so values may be older than they were
    // or missing (counters that must not restart should count as used up).
    bool recoveredFromDamage() const;
    // Drops the in-memory state and reads the file again (tests: a fresh sandbox).
    void reload();

private:
    UserDefaults();
    void loadLocked() const;
    void recoverLocked(const std::string& path, const std::optional<std::string>& text,
                       const std::string& reason) const;
    // outcome: what the recovery kept, in words ("3 settings kept from it").
    void setAsideLocked(const std::string& path, const std::string& reason, const std::string& outcome) const;
    void keepLastGoodCopyLocked() const;
    mutable std::recursive_mutex m_mutex;
    mutable bool m_loaded = false;
    mutable PlistDict m_values;
    mutable bool m_dirty = false;
    mutable bool m_recovered = false;
    mutable bool m_diskIsGood = false; // the file on disk was read whole or written by this store
    bool m_saveFailed = false;
};

} // namespace pf
