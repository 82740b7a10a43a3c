-- The tutorial's bigcircle: a wide ring of glints around a plot or a building, twinkling as the glints come and go.

pAge = Allocate( 1 )
pHue = Allocate( 1 )
-- Each glint keeps its place on the ring and the ring follows its target, so the ring moves with the world
-- when the view scrolls instead of trailing behind on the screen.
pOffset = Allocate( 2 )
SetNumParticles( 60 )
SetTexture( "spark.png" )
SetBlendMode( kBlendAdditiveAlpha )

pOffset:Init( f2dRadius( fRange( 52, 58 ) ) )
pPosition:Init( dLocus + pOffset )
pScale:Init( fRange( 0.5, 0.9 ) )
pHue:Init( fRange( 0.1, 0.16 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( dLocus + pOffset )
pColor:Anim( fHsl( fVec( pHue, 1, 0.65, fFade( pAge, 0.6, 1.0, 0 ) ) ) )
Anim( fExpire( fLess( 1.0, pAge ) ) )

local rate = NewParticleGenerator()
function Update( seconds )
	CreateParticles( rate( 50, seconds * 1000 ) )
end
