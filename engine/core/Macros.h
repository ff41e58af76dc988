/*
 * Joins two tokens; the extra level expands macro arguments before ## pastes them.
 */
#pragma once
#define FB_CONCAT_INNER(a, b) a##b
#define FB_CONCAT(a, b) FB_CONCAT_INNER(a, b)
