-- The tutorial's pointing arrow: a stream of warm glints that flows from the arrow's place along its aim
-- toward what the tip points at, brightest where it starts.

pAge = Allocate( 1 )
SetNumParticles( 40 )
SetTexture( "spark.png" )
SetBlendMode( kBlendAdditiveAlpha )

pPosition:Init( dLocus + f2dRadius( fRange( 0, 4 ) ) )
pScale:Init( fRange( 0.7, 1.0 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition - fTimeScale( dUp * 55 ) )
pScale:Anim( pScale * fFade( pAge, 0.4, 0.8, 0.5 ) )
pColor:Anim( fHsl( fVec( 0.12, 1, 0.62, fFade( pAge, 0.5, 0.8, 0 ) ) ) )
Anim( fExpire( fLess( 0.8, pAge ) ) )

local rate = NewParticleGenerator()
function Update( seconds )
	CreateParticles( rate( 30, seconds * 1000 ) )
end
