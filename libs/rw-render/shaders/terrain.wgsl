// Work in progress: the terrain piece of the renderer's shaders.
