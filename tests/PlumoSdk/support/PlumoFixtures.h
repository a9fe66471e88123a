#pragma once
// JSON fixtures of the SDK's configuration documents (tests/data/plumo).
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "support/TestEnv.h"

namespace plumo::test {

inline nlohmann::json loadJsonFixture(const std::string& name) {
    const auto text = pf::readFileText(corvo::test::testDataPath("plumo/" + name));
    if (!text)
        throw std::runtime_error("missing fixture " + name);
    return nlohmann::json::parse(*text);
}

} // namespace plumo::test
