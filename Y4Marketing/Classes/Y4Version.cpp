// The promotion library's version, asserted by the app at launch.
namespace y4 {
const char* const kY4MarketingLibraryVersion = "5.7.1";
}
