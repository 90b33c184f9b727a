// Work in progress: the face piece of the renderer's shaders.
