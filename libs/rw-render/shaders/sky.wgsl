// Work in progress: the sky piece of the renderer's shaders.
