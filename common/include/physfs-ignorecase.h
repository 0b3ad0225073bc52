/*
 * Letter-case correction of virtual paths, so that data written for file
 * systems that ignore case is found on one that does not.
 */
#pragma once

// Correct the case of every element of the virtual path in buf, in place:
// an element that does not exist as written takes the spelling of the first
// entry of its directory that equals it ignoring case (the length never
// changes). Leading "/" characters are skipped. Returns 0 when every element
// was found (buf now holds the spelling in the search path), -1 when only
// the last element is missing, -2 when a directory element is missing; buf
// then keeps the spelling corrected so far.
int PHYSFSEXT_locateCorrectCase(char *buf);
