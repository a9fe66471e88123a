// A module for the loader's tests: one entry point answering a fixed value.
namespace {
struct TestModuleEntry {
    int answer = 42;
};
} // namespace

extern "C" __attribute__((visibility("default"))) void* corvo_test_module_entry() {
    static TestModuleEntry entry;
    return &entry;
}
