// Built into sanitizer builds only (VORLANE_SANITIZE): the GL driver stays
// loaded until the process ends, so the leak checker, which runs after
// the window layer has shut down, can name the frames of the driver's own
// allocations (which tests/lsan.supp then filters) instead of reporting
// them from unknown modules.
extern "C" int dlclose(void*)
{
    return 0;
}
