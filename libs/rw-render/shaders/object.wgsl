// Work in progress: the object piece of the renderer's shaders.
