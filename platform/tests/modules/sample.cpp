// A small module for the module tests: one export by name.
extern "C" __attribute__((visibility("default"))) int ulvtest_sample_answer() { return 42; }
