/*
 * Linked into the sanitizer build's programs and tests only: libraries are
 * never unloaded, so that the leak check at exit can still name the library
 * an allocation came from (the system's graphics drivers unload theirs at
 * shut-down, and their leftovers then show up without a usable stack).
 */
int dlclose(void *handle)
{
	(void)handle;
	return 0;
}
