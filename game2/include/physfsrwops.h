/*
 * An SDL stream over a PhysicsFS file, for the movie player: movies lie on
 * the search path (movie libraries are mounted archives), which SDL's own
 * file streams cannot reach.
 */
#pragma once

#include <SDL.h>

#include <memory>

struct RWops_delete
{
	void operator()(SDL_RWops *o) const { SDL_RWclose(o); }
};

// Owning pointer to a stream; the deleter calls the stream's close
// function, which closes the file and frees the stream.
using RWops_ptr = std::unique_ptr<SDL_RWops, RWops_delete>;

// Open a file of the search path (the name as given, no case correction)
// as a read stream. Empty on failure, with SDL's error set to
// "PhysicsFS error: %s".
RWops_ptr PHYSFSRWOPS_openRead(const char *name);
