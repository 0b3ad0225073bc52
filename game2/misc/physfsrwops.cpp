/*
 * The SDL stream adapter over PhysicsFS files: SDL's four stream functions
 * forwarded to the file held in the stream's hidden field. Every failure
 * sets SDL's error text and returns -1 (or a short count).
 */
#include "physfsrwops.h"

#include <physfs.h>

#include <climits>
#include <cstdint>

namespace
{

// Valid only for streams whose data1 was set by PHYSFSRWOPS_openRead; the field is an untyped
// pointer, so the cast checks nothing.
PHYSFS_File *rw_file(SDL_RWops *rw)
{
	return static_cast<PHYSFS_File *>(rw->hidden.unknown.data1);
}

// PhysicsFS seeks only from the start of the file, so each whence is first turned into an absolute
// position: offset -10 from the end of a 100-byte file gives 90.
int SDLCALL physfsrwops_seek(SDL_RWops *rw, int offset, int whence)
{
	PHYSFS_File *const handle = rw_file(rw);
	PHYSFS_sint64 pos;
	switch (whence)
	{
	case SEEK_SET:
		pos = offset;
		break;
	case SEEK_CUR:
	{
		const PHYSFS_sint64 current = PHYSFS_tell(handle);
		if (current == -1)
		{
			SDL_SetError("Can't find position in file: %s", PHYSFS_getLastError());
			return -1;
		}
		if (current > INT_MAX)
		{
			SDL_SetError("Can't fit current file position in an int!");
			return -1;
		}
		// A zero offset only asks for the position, so no seek is made; the check above has shown
		// that it fits an int.
		if (offset == 0)
			return static_cast<int>(current);
		pos = current + offset;
		break;
	}
	case SEEK_END:
	{
		const PHYSFS_sint64 len = PHYSFS_fileLength(handle);
		if (len == -1)
		{
			SDL_SetError("Can't find end of file: %s", PHYSFS_getLastError());
			return -1;
		}
		if (len > INT_MAX)
		{
			SDL_SetError("Can't fit end-of-file position in an int!");
			return -1;
		}
		pos = len + offset;
		break;
	}
	default:
		SDL_SetError("Invalid 'whence' parameter.");
		return -1;
	}
	// This comes before the cast to unsigned below, which would turn -1 into a huge position.
	if (pos < 0)
	{
		SDL_SetError("Attempt to seek past start of file.");
		return -1;
	}
	// The result is returned as an int: a target beyond that range could
	// not be reported.
	if (pos > INT_MAX)
	{
		SDL_SetError("Can't fit current file position in an int!");
		return -1;
	}
	if (!PHYSFS_seek(handle, static_cast<PHYSFS_uint64>(pos)))
	{
		SDL_SetError("PhysicsFS error: %s", PHYSFS_getLastError());
		return -1;
	}
	return static_cast<int>(pos);
}

// Counts whole items: with size 4, 22 bytes read give 5, though the last 2 bytes are also in ptr
// and the position has moved past them.
int SDLCALL physfsrwops_read(SDL_RWops *rw, void *ptr, int size, int maxnum)
{
	// Also keeps zero out of the division below and negative values out of the unsigned product.
	if (size <= 0 || maxnum <= 0)
		return 0;
	PHYSFS_File *const handle = rw_file(rw);
	const PHYSFS_sint64 got = PHYSFS_readBytes(handle, ptr, static_cast<PHYSFS_uint64>(size) * static_cast<PHYSFS_uint64>(maxnum));
	if (got < 0)
	{
		SDL_SetError("PhysicsFS error: %s", PHYSFS_getLastError());
		return -1;
	}
	const int count = static_cast<int>(got / size);
	// A short count at the end of the file is a normal result and sets no error text.
	if (count < maxnum && !PHYSFS_eof(handle))
		SDL_SetError("PhysicsFS error: %s", PHYSFS_getLastError());
	return count;
}

// Streams made by PHYSFSRWOPS_openRead hold files opened for reading, on which PhysicsFS refuses
// to write, so this returns -1 for them.
int SDLCALL physfsrwops_write(SDL_RWops *rw, const void *ptr, int size, int num)
{
	if (size <= 0 || num <= 0)
		return 0;
	PHYSFS_File *const handle = rw_file(rw);
	const PHYSFS_sint64 put = PHYSFS_writeBytes(handle, ptr, static_cast<PHYSFS_uint64>(size) * static_cast<PHYSFS_uint64>(num));
	if (put < 0)
	{
		SDL_SetError("PhysicsFS error: %s", PHYSFS_getLastError());
		return -1;
	}
	const int count = static_cast<int>(put / size);
	if (count < num)
		SDL_SetError("PhysicsFS error: %s", PHYSFS_getLastError());
	return count;
}

int SDLCALL physfsrwops_close(SDL_RWops *rw)
{
	if (!PHYSFS_close(rw_file(rw)))
	{
		SDL_SetError("PhysicsFS error: %s", PHYSFS_getLastError());
		return -1;
	}
	// Freed only after the file has closed; on failure the stream still exists.
	SDL_FreeRW(rw);
	return 0;
}

} // namespace

RWops_ptr PHYSFSRWOPS_openRead(const char *name)
{
	PHYSFS_File *const handle = PHYSFS_openRead(name);
	if (!handle)
	{
		SDL_SetError("PhysicsFS error: %s", PHYSFS_getLastError());
		return {};
	}
	SDL_RWops *const rw = SDL_AllocRW();
	if (!rw)
	{
		// No stream has taken over the handle yet, so it must be closed here.
		PHYSFS_close(handle);
		return {};
	}
	rw->seek = physfsrwops_seek;
	rw->read = physfsrwops_read;
	rw->write = physfsrwops_write;
	rw->close = physfsrwops_close;
	rw->hidden.unknown.data1 = handle;
	return RWops_ptr{rw};
}
