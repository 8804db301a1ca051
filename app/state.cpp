/*
 * Defines the single player state; handles without an initialiser start at zero.
 */
#include "app/state.h"

PlayerState state;
