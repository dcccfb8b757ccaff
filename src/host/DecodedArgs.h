/*
 * Carries the decoded arguments of one call from the decoder to the handler. Values are added
 * under their keys, and the handler takes them out through an accessor for the declared kind. The
 * accessors share one lookup that yields an empty value for an unknown key, so a missing key and a
 * wrong kind fail alike, by an exception.
 */
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pavix {

// One decoded argument value.
using DecodedValue = std::variant<
    std::monostate,
    std::string,
    bool,
    uint32_t,
    int32_t,
    uint64_t,
    std::optional<std::string>,
    std::optional<bool>,
    std::vector<std::string>,
    std::vector<std::any>,
    std::map<std::string, std::string>>;

// The arguments of one call, by key, in declaration order. Accessors assume
// the kind the command table declares for the key.
class DecodedArgs {
public:
    // Duplicate keys are not checked here: lookups would find the first one. The command table
    // refuses such declarations when they are bound.
    void add(std::string_view key, DecodedValue value) { m_values.emplace_back(std::string(key), std::move(value)); }

    // std::get throws std::bad_variant_access when the key holds another kind or is absent. The
    // reference points into this object, so it must not be kept past it or across a later add.
    std::string const& text(std::string_view key) const { return std::get<std::string>(at(key)); }
    bool flag(std::string_view key) const { return std::get<bool>(at(key)); }
    uint32_t u32(std::string_view key) const { return std::get<uint32_t>(at(key)); }
    int32_t i32(std::string_view key) const { return std::get<int32_t>(at(key)); }
    uint64_t u64(std::string_view key) const { return std::get<uint64_t>(at(key)); }
    std::optional<std::string> const& optional_text(std::string_view key) const { return std::get<std::optional<std::string>>(at(key)); }
    std::optional<bool> optional_flag(std::string_view key) const { return std::get<std::optional<bool>>(at(key)); }
    std::vector<std::string> const& texts(std::string_view key) const { return std::get<std::vector<std::string>>(at(key)); }
    std::vector<std::any> const& records(std::string_view key) const { return std::get<std::vector<std::any>>(at(key)); }
    std::map<std::string, std::string> const& text_map(std::string_view key) const { return std::get<std::map<std::string, std::string>>(at(key)); }

    template<typename T>
    std::vector<T> records_as(std::string_view key) const
    {
        std::vector<T> out;
        // T must be exactly the type the record's reader put into the std::any: an int is not
        // converted to a long, and std::any_cast throws std::bad_any_cast instead. The records are
        // copied out.
        for (auto const& item : records(key))
            out.push_back(std::any_cast<T const&>(item));
        return out;
    }

    bool has(std::string_view key) const
    {
        // Tells whether a value was added, not whether it is filled: an empty optional counts as
        // present.
        for (auto const& entry : m_values)
            if (entry.first == key)
                return true;
        return false;
    }

private:
    DecodedValue const& at(std::string_view key) const
    {
        for (auto const& entry : m_values)
            if (entry.first == key)
                return entry.second;
        // Static because a reference is returned. It holds std::monostate, which no accessor asks
        // for.
        static DecodedValue const none;
        return none;
    }

    std::vector<std::pair<std::string, DecodedValue>> m_values;
};

}
