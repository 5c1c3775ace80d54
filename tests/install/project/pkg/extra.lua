function geo.square (s) return geo.area(s, s) end
