#pragma once
// Old home of the story-scene test fixture, kept for the balloon scene's test until it moves to
// game/testing/StorySceneTest.h.
#include "game/testing/StorySceneTest.h"
