// The shipped board with its link state and change pipeline reachable, for end-to-end tests
// that make a controller's changes the flight editor will make. Never part of the shipped document.
import { state, find } from '../../src/core/state.js';
import { commit, idle } from '../../src/core/pipeline.js';
import { es } from '../../src/link/client.js';
import { said } from '../../src/core/status.js';
import '../../src/main.js';

window.__link = { state, find, commit, idle, es, said };
