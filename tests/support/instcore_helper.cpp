// A DLL that the fake setup library fake_instcore_dependent.dll imports:
// it lies beside the setup library, as the product's own DLLs do.

extern "C" __declspec(dllexport) int InstcoreHelperAnswer() { return 0; }
