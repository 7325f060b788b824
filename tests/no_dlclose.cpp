// Linked into window tests of sanitizer builds: the GL driver stays loaded,
// so the leak checker can name the frames of the driver's own allocations
// (which the suppression file then filters) instead of unknown modules.
extern "C" int dlclose(void*)
{
    return 0;
}
